#pragma once

// What the dialog tests against the real Redmine share: requests of the test
// itself (support/RestCall.h), unique names and finding the dialogs the system opens.

#include "DialogControls.h"
#include "support/RestCall.h"

#include <QComboBox>
#include <QTest>
#include <QUuid>
#include <QWidget>

namespace DialogTest {

inline QString Unique(const QString& what)
{
    return what + QLatin1Char(' ') + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

inline int IndexOf(QComboBox* box, const QString& text)
{
    for (int index = 0; index < box->count(); ++index)
        if (box->itemText(index) == text)
            return index;
    return -1;
}

template <class T> T* WaitForDialog(QWidget& owner)
{
    T* found = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            for (T* dialog : owner.findChildren<T*>())
                if (dialog->isVisible())
                    found = dialog;
            return found != nullptr;
        },
        20000);
    return found;
}

} // namespace DialogTest
