#pragma once

#include "core/QorAnimatable.h"
#include "core/QorChunk.h"
#include "core/QorString.h"
#include "scene/QorMappingChannel.h"

#include <cstdint>

class QorScriptContext;
class QorSurfaceInfo;
class QorSurfaceMapping;

// The open mapping panel of one surface mapping, as the engine sees it. The interface implements
// it; the mapping deletes it on CloseEditor and when the mapping itself goes.
class QorMappingEditor {
public:
    virtual ~QorMappingEditor();
    // Brings the open panel forward with the keyboard focus.
    virtual void Activate() = 0;
};

// Makes the panel for a surface record and its mapping, with the title the caller gives.
using QorMappingEditorFactory = QorMappingEditor* (*)(QorSurfaceInfo* record, QorSurfaceMapping* mapping,
                                                      const QorString& title);

// The texture mapping of one surface record: four channel records, one per texture-coordinate
// channel of the mesh, and a parameter table of its own that holds no tracks but is saved and
// copied like a full one.
//
// Chunk 0x5400: header | parameter table 0x9000 | four channel chunks 0x5410, channel 0 first.
class QorSurfaceMapping {
public:
    static constexpr int kChannelCount = 4;

    QorSurfaceMapping();
    QorSurfaceMapping(const QorSurfaceMapping&) = delete;
    QorSurfaceMapping& operator=(const QorSurfaceMapping&) = delete;
    // Deletes a panel that is still open.
    ~QorSurfaceMapping();

    // The table and the four channels; the panel is not copied.
    void CopyFrom(const QorSurfaceMapping& other);

    int32_t GetSaveSize(int flags) const;
    int Save(uint8_t* buffer, int offset) const;
    // A chunk of another tag or version is skipped by its length. Damage fails with
    // QOR_LOAD_FAILED and leaves the mapping as it was.
    int Load(const QorLoadBuffer& buffer, int offset);

    // The own table or any channel's table has a key within 0.5 of the time.
    bool HasKeyAt(double time) const;
    // The own table, then channels 0 to 3, write their animated values into the fields.
    void ApplyAtTime(double time);

    // Scale, offset, wrap and flip of the channel, on the coordinates in place. False, and the
    // coordinates untouched, for a channel outside 0 to 3.
    bool TransformUVW(int channel, double& u, double& v, double& w) const;
    // The same for u and v alone.
    bool TransformUV(int channel, double& u, double& v) const;

    // The words "key", "wrapu/v/w", "flipu/v/w", "offsetu/v/w", "scaleu/v/w", each followed by a
    // channel index and (except "key") a value. 1 done (in test mode: parsed only), 0 not its
    // word, -1 failed with the text in the context.
    int SetParameterFromScript(QorScriptContext& context);

    // Gives the open panel the focus, or makes one through the installed factory.
    void OpenEditor(QorSurfaceInfo* record, const QorString& title);
    // Deletes the panel; the panel calls it once its window is gone.
    void CloseEditor();
    QorMappingEditor* GetEditor() const { return editor_; }
    // Installed by the interface; null (the start) opens no panel.
    static void SetEditorFactory(QorMappingEditorFactory factory);

    // Null outside 0 to 3.
    QorMappingChannel* GetChannel(int channel);
    const QorMappingChannel* GetChannel(int channel) const;
    QorAnimatable& GetParameters() { return parameters_; }
    const QorAnimatable& GetParameters() const { return parameters_; }

private:
    int Read(const QorLoadBuffer& buffer, int offset);

    QorAnimatable parameters_;
    QorMappingChannel channels_[kChannelCount];
    QorMappingEditor* editor_ = nullptr;
};
