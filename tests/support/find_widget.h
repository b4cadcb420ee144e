// Finding a window's controls by object name, as the window tests do: a
// control that is missing fails the test with its name.
#pragma once

#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QWidget>
#include <gtest/gtest.h>

namespace trellan::test {

// The child of `parent` named `name` (at any depth), or null after a failure
// that names it. `W` may be any base of the control.
template <class W = QWidget>
W* find_child(const QObject& parent, const char* name)
{
    auto* w = parent.findChild<W*>(QString::fromUtf8(name));
    EXPECT_NE(w, nullptr) << "no control named " << name << " in "
                          << parent.metaObject()->className();
    return w;
}

template <class W = QWidget>
W* find_child(const QObject* parent, const char* name)
{
    return find_child<W>(*parent, name);
}

} // namespace trellan::test
