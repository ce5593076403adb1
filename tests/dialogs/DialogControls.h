#pragma once

// Finding a dialog's controls by their object names, and reading a box's entries.

#include <QComboBox>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <QtGlobal>

namespace DialogTest {

// The control of type T named `name`; a test cannot go on without it.
template <class T> T* Control(QWidget& dialog, const char* name)
{
    T* control = dialog.findChild<T*>(QString::fromLatin1(name));
    if (!control)
        qFatal("no control %s", name);
    return control;
}

template <class T> T* Control(QWidget* dialog, const char* name)
{
    return Control<T>(*dialog, name);
}

// The texts of a box's entries, in order.
inline QStringList Texts(QComboBox* box)
{
    QStringList texts;
    for (int index = 0; index < box->count(); ++index)
        texts << box->itemText(index);
    return texts;
}

} // namespace DialogTest
