#include "ui/controls/CQorSortedComboBox.h"

#include <QByteArray>

CQorSortedComboBox::CQorSortedComboBox(QWidget* parent, int32_t id) : QComboBox(parent) {
    setProperty("controlId", id);
}

int CQorSortedComboBox::AddSortedItem(const QString& text, const QVariant& data) {
    const QByteArray key = text.toUtf8();
    int index = 0;
    // QByteArray compares as unsigned bytes.
    while (index < count() && itemText(index).toUtf8() <= key)
        ++index;
    insertItem(index, text, data);
    return index;
}
