/*
 * Shows an object node's counts and edits its rendering, display and illumination settings. The
 * constructor builds the controls and fills them from the record through ShowSettings. Each click
 * handler copies the record, writes the new value inside ChangeRecord and passes the copy to
 * Changed, which lets the record compare its old and new state for the node before the views are
 * redrawn. The Check values tie this together: they index the captions and the buttons and select
 * the flag in the record. A colour change takes a shorter path, as it does not touch the record
 * here.
 */
#include "dialogs/scene/CQorEditPropertiesObject.h"

#include "core/QorResourceManager.h"
#include "dialogs/framework/QorShowChoice.h"
#include "engine/QorGlobal.h"
#include "scene/QorModifierStack.h"
#include "scene/QorNodePropertiesObject.h"
#include "scene/QorObject.h"
#include "scene/QorWorldNode.h"
#include "ui/controls/CQorCheckButton.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include <array>
#include <memory>

namespace {

// Gives null for a negative id, for an id that finds nothing and for a resource that is not an
// object.
QorObject* ObjectOf(QorGlobal& global, int32_t id) {
    return id >= 0 ? dynamic_cast<QorObject*>(global.GetResourceManager().Find(id, false)) : nullptr;
}

// Indexed by Check, so the order must match that enum. A switch added there without a caption here
// would leave a null pointer at the end of the array.
constexpr std::array<const char*, CQorEditPropertiesObject::kCheckCount> kObjectCheckCaptions = {
    "Renderable",         "Cast Shadows",
    "Receive Shadows",    "Visible in Secondary Rays",
    "Enable Motion Blur", "Always Display Using Node's Color",
    "Display Triangles",  "Display Normal Vectors",
    "Display Vertices",   "Display Isoparms",
    "Display Wireframe",  "Receive Caustics",
    "Generate Caustics",  "Global Map Target"};

// The record's flag behind each switch.
uint8_t& Flag(QorNodePropertiesObject& record, int check) {
    // Returns a reference, so ShowSettings reads and SwitchClicked writes through the same
    // mapping. The default serves kGlobalMapTarget but would also take an index out of range, so
    // callers must pass a valid one.
    switch (check) {
    case CQorEditPropertiesObject::kRenderable:
        return record.renderable;
    case CQorEditPropertiesObject::kCastShadows:
        return record.castsShadows;
    case CQorEditPropertiesObject::kReceiveShadows:
        return record.receivesShadows;
    case CQorEditPropertiesObject::kVisibleInSecondaryRays:
        return record.visibleInSecondaryRays;
    case CQorEditPropertiesObject::kMotionBlur:
        return record.motionBlur;
    case CQorEditPropertiesObject::kNodeColor:
        return record.displayNodeColor;
    case CQorEditPropertiesObject::kTriangles:
        return record.displayTriangles;
    case CQorEditPropertiesObject::kNormals:
        return record.displayNormals;
    case CQorEditPropertiesObject::kVertices:
        return record.displayVertices;
    case CQorEditPropertiesObject::kIsoparms:
        return record.displayIsoparms;
    case CQorEditPropertiesObject::kWireframe:
        return record.displayWireframe;
    case CQorEditPropertiesObject::kReceiveCaustics:
        return record.receivesCaustics;
    case CQorEditPropertiesObject::kGenerateCaustics:
        return record.generatesCaustics;
    default:
        return record.globalMapTarget;
    }
}

QLineEdit* Count(QWidget* parent, int32_t value) {
    auto* edit = new QLineEdit(QString::number(value), parent);
    edit->setReadOnly(true);
    return edit;
}

} // namespace

CQorEditPropertiesObject::CQorEditPropertiesObject(QorGlobal& global, QorWorldNode* node,
                                                   QorNodePropertiesObject* record, QWidget* parent)
    : CQorEditProperties(global, node, record,
                         {"Object Properties - ", "Object Information", "Change Color...", kClientName}, parent),
      displayType_(new QButtonGroup(this)), quality_(new QButtonGroup(this)) {
    // Taken once: the counts describe the object as the window found it.
    const QorObject* result = ObjectOf(global, node->GetStack().GetFinalResultId());
    // Without an object as the final result the three fields show 0.
    surfaces_ = Count(this, result != nullptr ? result->GetSurfaceCount() : 0);
    triangles_ = Count(this, result != nullptr ? result->GetTriangleCount() : 0);
    vertices_ = Count(this, result != nullptr ? result->GetVertexCount() : 0);
    auto* counts = new QFormLayout;
    counts->addRow(QStringLiteral("Surfaces"), surfaces_);
    counts->addRow(QStringLiteral("Triangles"), triangles_);
    counts->addRow(QStringLiteral("Vertices/Control Points"), vertices_);
    Body()->addLayout(counts);

    // Runs in Check order, so that checks_[i] is the button of switch i; the frames below and
    // GetCheck rely on it.
    for (int i = 0; i < kCheckCount; ++i) {
        auto* check = new CQorCheckButton(QString::fromLatin1(kObjectCheckCaptions[static_cast<size_t>(i)]), this);
        // The record's flags are not animated: no key colours.
        check->SetPlain(true);
        // The index is captured by value, since the loop variable is gone by the time a click
        // arrives.
        connect(check, &CQorCheckButton::Notify, this, [this, i](int, int) { SwitchClicked(i); });
        checks_.push_back(check);
    }
    // Adding a widget to the box's layout also makes the box its parent, so the window given as
    // parent at creation is only a first owner.
    const auto frame = [this](const char* caption, std::initializer_list<QWidget*> widgets) {
        auto* box = new QGroupBox(QString::fromLatin1(caption), this);
        auto* layout = new QVBoxLayout(box);
        for (QWidget* widget : widgets)
            layout->addWidget(widget);
        return box;
    };
    // Numbers the buttons from 0 in caption order, and that id is what a click stores: "Don't
    // Display (Hide)" is display type 3, and "High" is quality 2. Reordering the captions would
    // change the meaning of stored values.
    const auto radios = [this](QButtonGroup* group, std::initializer_list<const char*> captions) {
        std::vector<QWidget*> buttons;
        int id = 0;
        for (const char* caption : captions) {
            auto* radio = new QRadioButton(QString::fromLatin1(caption), this);
            group->addButton(radio, id++);
            buttons.push_back(radio);
        }
        return buttons;
    };

    Body()->addWidget(
        frame("Rendering Parameters", {checks_[kRenderable], checks_[kCastShadows], checks_[kReceiveShadows],
                                       checks_[kVisibleInSecondaryRays], checks_[kMotionBlur]}));
    const std::vector<QWidget*> types =
        radios(displayType_, {"Display All Surfaces", "Display Only Surfaces' Bounding Boxes",
                              "Display Only Object's Bounding Box", "Don't Display (Hide)"});
    QGroupBox* display = frame("Display Parameters", {types[0], types[1], types[2], types[3], checks_[kNodeColor]});
    Body()->addWidget(display);
    Body()->addWidget(
        frame("Polygonal Surfaces Display Parameters", {checks_[kTriangles], checks_[kNormals], checks_[kVertices]}));
    const std::vector<QWidget*> qualities = radios(quality_, {"Low", "Normal", "High"});
    QGroupBox* quality = frame("Display Surface Quality", {qualities[0], qualities[1], qualities[2]});
    Body()->addWidget(frame("NURBS Surfaces Display Parameters", {quality, checks_[kIsoparms], checks_[kWireframe]}));
    Body()->addWidget(frame("Global Illumination Parameters",
                            {checks_[kReceiveCaustics], checks_[kGenerateCaustics], checks_[kGlobalMapTarget]}));

    // Called here because the base constructor cannot reach this override, and only now do all the
    // switches and radio buttons exist.
    ShowSettings();
    connect(displayType_, &QButtonGroup::idClicked, this, [this](int id) { DisplayTypeChosen(id); });
    connect(quality_, &QButtonGroup::idClicked, this, [this](int id) { QualityChosen(id); });
}

// The constructor accepts only an object record, which makes the cast valid. The result is null
// once detached, so callers check IsDetached first.
QorNodePropertiesObject* CQorEditPropertiesObject::Object() const {
    return static_cast<QorNodePropertiesObject*>(Record());
}

void CQorEditPropertiesObject::ShowSettings() {
    if (IsDetached())
        return;
    // Not const, because Flag hands out a writable reference; nothing is written here.
    QorNodePropertiesObject& record = *Object();
    for (size_t i = 0; i < checks_.size(); ++i) {
        const bool on = Flag(record, static_cast<int>(i)) != 0;
        // A switch that already shows the record's value is left alone.
        if (checks_[i]->IsChecked() != on)
            checks_[i]->SetChecked(on);
    }
    QorShowChoice(*displayType_, record.displayType);
    QorShowChoice(*quality_, record.nurbsQuality);
}

// Needs an attached window and a copy taken before the change. The record is told first, so what
// the drawing needs is settled before the views are asked to redraw.
void CQorEditPropertiesObject::Changed(const QorNodeProperties& before) {
    Object()->ShowChange(*GetNode(), before);
    SendViewUpdate();
}

void CQorEditPropertiesObject::SwitchClicked(int32_t check) {
    // Valid indices are 0 to 13. Beyond them GetCheck would throw, and Flag would pick the global
    // map flag.
    if (IsDetached() || check < 0 || check >= kCheckCount)
        return;
    // Cloned before ChangeRecord, or the old and new states would be the same. The copy is freed
    // when the handler returns.
    const std::unique_ptr<QorNodeProperties> before(Object()->Clone());
    const uint8_t on = GetCheck(check)->IsChecked() ? 1 : 0;
    ChangeRecord([this, check, on] { Flag(*Object(), check) = on; });
    Changed(*before);
}

void CQorEditPropertiesObject::DisplayTypeChosen(int32_t type) {
    // A negative id stands for no button in a button group and is not stored.
    if (IsDetached() || type < 0)
        return;
    const std::unique_ptr<QorNodeProperties> before(Object()->Clone());
    ChangeRecord([this, type] { Object()->displayType = type; });
    Changed(*before);
}

void CQorEditPropertiesObject::QualityChosen(int32_t quality) {
    if (IsDetached() || quality < 0)
        return;
    const std::unique_ptr<QorNodeProperties> before(Object()->Clone());
    // Stored like any other setting; unlike the curves window, this handler does not evaluate the
    // stack itself but leaves the consequences to Changed.
    ChangeRecord([this, quality] { Object()->nurbsQuality = quality; });
    Changed(*before);
}

void CQorEditPropertiesObject::ColorChanged() {
    // The node's colour is drawn from the surfaces' built meshes.
    if (IsDetached())
        return;
    // Marked whatever the picker's answer was, and before the redraw is requested. No copy of the
    // record is needed, since the marking works from the node alone.
    QorNodePropertiesObject::MarkDisplayedSurfaces(*GetNode());
    SendViewUpdate();
}
