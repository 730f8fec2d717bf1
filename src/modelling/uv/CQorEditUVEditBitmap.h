#pragma once

#include "core/QorString.h"

#include <QDialog>

#include <cstdint>

class QComboBox;
class QLineEdit;
class QorUVEditor;

// "Create UV Bitmap": a file name and a side of 16 to 2048 pixels for an image of the UV layout of the
// unit square, drawn as the UV view draws it.
class CQorEditUVEditBitmap : public QDialog {
public:
    static constexpr const char* kFilter =
        "All Files (*.*)|*.*|BLP Files (*.blp)|*.blp|BMP Files (*.bmp)|*.bmp|GIF Files (*.gif)|*.gif|JPG Files "
        "(*.jpg)|*.jpg|JPEG Files (*.jpeg)|*.jpeg|PNG Files (*.png)|*.png|TIF Files (*.tif)|*.tif|TIFF Files "
        "(*.tiff)|*.tiff|TGA Files (*.tga)|*.tga||";
    static constexpr const char* kSaveFailed = "The bitmap file couldn't be saved.";
    // Above this side the image is drawn off the interface thread, with a progress window.
    static constexpr int32_t kThreadedSide = 512;

    explicit CQorEditUVEditBitmap(QWidget* parent);

    QorString GetFileName() const;
    void SetFileName(const QorString& name);
    int32_t GetResolutionIndex() const { return resolution_; }
    // 16 × 2^index.
    int32_t GetSide() const { return 16 << resolution_; }

    // Runs the dialog through the modal runner; true on "Create Bitmap".
    bool Ask();
    // Draws the layout and writes it; nothing for a name of three characters or fewer. A failed
    // write says so. True when a file was written.
    bool Write(QorUVEditor& editor);
    // The browse button: the save picker of the prompts, starting in the Image Maps folder.
    void Browse();

private:
    QLineEdit* name_ = nullptr;
    QComboBox* sizes_ = nullptr;
    int32_t resolution_ = 4;
};
