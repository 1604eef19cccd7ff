#pragma once
#include <QByteArray>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace tarvel {

enum class ControlKind {
    Static,          // left-aligned text, wraps within its width
    Picture,         // a bitmap shown at its own pixel size
    EtchedVertical,  // separator line
    GrayFrame,       // an empty rectangle (the bottom band)
    Button,
    Edit,
    Combo,  // drop-down list with an edit field
    CheckBox,
    GroupBox,
    Progress,
};

inline constexpr int kNoControlId = -1;

// One control of a dialog template, positions in dialog units.
struct ControlTemplate {
    int id = kNoControlId;
    QString name;  // for controls without an id
    ControlKind kind = ControlKind::Static;
    QString text;
    QRect rect;
    bool hidden = false;
    bool disabled = false;
    bool isDefault = false;
    QStringList rows;  // initial list data
    int bitmap = 0;    // picture resource id

    // "c1063" for control 1063, else the template's name.
    QString objectName() const;
};

struct DialogFontSpec {
    QString face = "Arial";
    int points = 10;
    int weight = 400;
};

// A dialog as its resource describes it: size in dialog units, font, controls in creation
// order (later controls lie above earlier ones).
struct DialogTemplate {
    int id = 0;
    QString className;
    QString caption;
    QSize size;
    DialogFontSpec font;
    std::vector<ControlTemplate> controls;

    const ControlTemplate* find(int controlId) const;
};

// Parses a template; nullopt (with a warning on the Qt log) for malformed text.
std::optional<DialogTemplate> parseDialogTemplate(const QByteArray& json);
// The built-in template of a dialog (":/dialogs/<id>.json").
std::optional<DialogTemplate> loadDialogTemplate(int dialogId);

}  // namespace tarvel
