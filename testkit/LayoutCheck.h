#pragma once
// What a user of a shown window can see and reach: the layout faults of its controls, and the
// controls that Tab visits. Shared by the tests of every window.
//
//     const QStringList problems = LayoutProblems(dialog);
//     QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));

#include <QStringList>

class QWidget;

// Every layout fault among the visible controls of top, which must be shown (or have its
// layouts activated); empty when there is none. Each entry names the control by its
// objectName, prefixed by the containers it sits in ("BoxLine(2)/LBL(3)"), and says what is
// wrong:
// - a caption that the control cannot show whole with its own font: a label whose text
//   (word-wrapped: at its width) needs more room than the label has, a push button whose text
//   is wider or taller than the area its style draws text in, a check box or radio button whose
//   text does not fit beside its indicator, a tool button smaller than its size hint, a group
//   box narrower than its title, a combo box whose edit field is too narrow for one of its
//   items, a line edit or spin box lower than its text needs;
// - a control with no width or no height;
// - a control that overlaps a visible sibling;
// - a control that sticks out of its parent's contents rectangle.
// Containers are looked into: top, and every control that has a layout or is a plain QWidget,
// QFrame or QGroupBox. Other controls (lists, combo boxes, scroll areas, ...) are checked as a
// whole; their own parts are their business. A label that paints its text elided says so
// through a smaller minimum size hint, and is judged by it.
QStringList LayoutProblems(const QWidget& top);

// The controls that the Tab key visits, one round from the control that has the focus (or the
// window's first control when none of its controls has it): their names in the order reached,
// ending with the one where the round began. A round that never comes back, because a control
// keeps the focus or the focus leaves the window, ends at the first control reached twice or
// left, with "(left the window)" for the latter. top must be the active window.
QStringList TabRound(QWidget& top);
