#pragma once
// Calls back whenever a setting shown inside root changes: text typed, a box checked, an
// option chosen, a bar moved, an entry chosen or typed, a path or colour picked.

#include <QObject>

#include <functional>

class QWidget;

void WatchForChanges(QWidget& root, QObject& context, const std::function<void()>& changed);
