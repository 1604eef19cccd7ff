#include "wizard/dialog_template.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtDebug>
#include <map>

namespace tarvel {

namespace {

std::optional<ControlKind> kindNamed(const QString& name) {
    static const std::map<QString, ControlKind> kinds = {
        {"static", ControlKind::Static},
        {"picture", ControlKind::Picture},
        {"etchedVertical", ControlKind::EtchedVertical},
        {"grayFrame", ControlKind::GrayFrame},
        {"button", ControlKind::Button},
        {"edit", ControlKind::Edit},
        {"combo", ControlKind::Combo},
        {"checkBox", ControlKind::CheckBox},
        {"groupBox", ControlKind::GroupBox},
        {"progress", ControlKind::Progress},
    };
    const auto it = kinds.find(name);
    if (it == kinds.end()) return std::nullopt;
    return it->second;
}

std::optional<QRect> rectOf(const QJsonValue& value) {
    const QJsonArray a = value.toArray();
    if (a.size() != 4) return std::nullopt;
    return QRect(a[0].toInt(), a[1].toInt(), a[2].toInt(), a[3].toInt());
}

std::optional<ControlTemplate> controlOf(const QJsonObject& o) {
    const std::optional<ControlKind> kind = kindNamed(o.value("kind").toString());
    const std::optional<QRect> rect = rectOf(o.value("rect"));
    if (!kind || !rect) return std::nullopt;
    ControlTemplate c;
    c.id = o.value("id").toInt(kNoControlId);
    c.name = o.value("name").toString();
    c.kind = *kind;
    c.text = o.value("text").toString();
    c.rect = *rect;
    c.hidden = o.value("hidden").toBool();
    c.disabled = o.value("disabled").toBool();
    c.isDefault = o.value("default").toBool();
    for (const QJsonValue& row : o.value("rows").toArray()) c.rows << row.toString();
    c.bitmap = o.value("bitmap").toInt();
    return c;
}

}  // namespace

QString ControlTemplate::objectName() const {
    return id != kNoControlId ? QStringLiteral("c%1").arg(id) : name;
}

const ControlTemplate* DialogTemplate::find(int controlId) const {
    for (const ControlTemplate& c : controls) {
        if (c.id == controlId) return &c;
    }
    return nullptr;
}

std::optional<DialogTemplate> parseDialogTemplate(const QByteArray& json) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (!doc.isObject()) {
        qWarning() << "dialog template:" << error.errorString();
        return std::nullopt;
    }
    const QJsonObject root = doc.object();
    DialogTemplate t;
    t.id = root.value("id").toInt();
    t.className = root.value("class").toString();
    t.caption = root.value("caption").toString();
    const QJsonArray size = root.value("size").toArray();
    t.size = QSize(size.at(0).toInt(), size.at(1).toInt());
    const QJsonObject font = root.value("font").toObject();
    t.font.face = font.value("face").toString("Arial");
    t.font.points = font.value("points").toInt(10);
    t.font.weight = font.value("weight").toInt(400);
    for (const QJsonValue& value : root.value("controls").toArray()) {
        std::optional<ControlTemplate> control = controlOf(value.toObject());
        if (!control) {
            qWarning() << "dialog template" << t.id << ": malformed control" << value;
            return std::nullopt;
        }
        t.controls.push_back(std::move(*control));
    }
    if (t.size.isEmpty()) return std::nullopt;
    return t;
}

std::optional<DialogTemplate> loadDialogTemplate(int dialogId) {
    QFile file(QStringLiteral(":/dialogs/%1.json").arg(dialogId));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return parseDialogTemplate(file.readAll());
}

}  // namespace tarvel
