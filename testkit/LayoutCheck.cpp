/*
 * Inspects a window's widget tree for layout faults and walks its Tab order, giving both results
 * as lists of strings. LayoutProblems starts a recursion in CheckChildren, which compares the
 * visible children of one parent with its contents rectangle and with each other, asks
 * CaptionProblem about each child's text, and goes down into containers. CaptionProblem compares
 * measured text with the rectangle the widget's style reports, or with the widget's own size
 * hints. TabRound sends key presses and follows the application's focus, so it changes the focus,
 * whereas the layout check only reads.
 */
#include "LayoutCheck.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QToolButton>

namespace {

// The blank that a QLineEdit leaves on either side of its text.
constexpr int LineEditMargin = 2;

QString NameOf(const QWidget& w)
{
    // Without an object name the class name stands in, so several unnamed siblings of one class
    // read alike in the messages.
    return w.objectName().isEmpty() ? QString::fromLatin1(w.metaObject()->className())
                                    : w.objectName();
}

QString SizeText(const QSize& size)
{
    return QStringLiteral("%1 × %2").arg(size.width()).arg(size.height());
}

// Whether the controls inside w are laid out by the window rather than being w's own parts.
bool IsContainer(const QWidget& w)
{
    if (w.layout())
        return true;
    // These names are compared exactly, so a subclass of QFrame without a layout is not entered,
    // while inherits also accepts classes derived from QSplitter.
    const QByteArray cls = w.metaObject()->className();
    // A splitter lays its panes out itself: they are looked into as well.
    return cls == "QWidget" || cls == "QFrame" || cls == "QGroupBox" || w.inherits("QSplitter");
}

// The text area of a push button, as its style draws it.
QRect PushButtonTextArea(const QPushButton& button)
{
    // initFrom copies only the general widget state, such as rectangle, font and palette. What
    // belongs to buttons has to be set by hand, since a style may reserve room for a default frame
    // or a menu arrow.
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    option.icon = button.icon();
    option.iconSize = button.iconSize();
    if (button.autoDefault())
        option.features |= QStyleOptionButton::AutoDefaultButton;
    if (button.isDefault())
        option.features |= QStyleOptionButton::DefaultButton;
    if (button.isFlat())
        option.features |= QStyleOptionButton::Flat;
    if (button.menu())
        option.features |= QStyleOptionButton::HasMenu;
    QRect area = button.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &button);
    // The contents rectangle is shared by icon and text. With a 16 pixel icon, 100 pixels of
    // contents leave 100 - 16 - 4 = 80 for the caption.
    if (!button.icon().isNull())
        area.setWidth(area.width() - button.iconSize().width() - 4);
    return area;
}

// The text area of a check box or radio button, beside its indicator.
QRect IndicatorButtonTextArea(const QAbstractButton& button, QStyle::SubElement contents)
{
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    option.icon = button.icon();
    option.iconSize = button.iconSize();
    return button.style()->subElementRect(contents, &option, &button);
}

QRect ComboEditField(const QComboBox& combo)
{
    QStyleOptionComboBox option;
    option.initFrom(&combo);
    // The style may place the edit field differently for an editable or frameless box, so the
    // option has to mirror the real widget.
    option.editable = combo.isEditable();
    option.frame = combo.hasFrame();
    option.currentText = combo.currentText();
    option.iconSize = combo.iconSize();
    QRect field = combo.style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                QStyle::SC_ComboBoxEditField, &combo);
    // The line edit of an editable combo box keeps a margin of its own on each side.
    if (combo.isEditable())
        field.adjust(LineEditMargin, 0, -LineEditMargin, 0);
    return field;
}

QString TextFits(const QString& what, const QSize& needed, const QRect& area)
{
    // Both directions must fit, and an exact fit passes: text of 60 × 14 fits an area of 60 × 14
    // but not one of 59 × 20.
    if (needed.width() <= area.width() && needed.height() <= area.height())
        return QString();
    return QStringLiteral(" cannot show %1 whole: it needs %2, the control draws it in %3")
        .arg(what, SizeText(needed), SizeText(area.size()));
}

// Why w does not show its caption whole with its own font; empty when it does.
QString CaptionProblem(const QWidget& w)
{
    const QFontMetrics metrics = w.fontMetrics();
    // Blanks at the end of a caption show nothing, so they may be cut.
    const auto textSize = [&](QString text) {
        while (!text.isEmpty() && text.back().isSpace())
            text.chop(1);
        // The mnemonic flag keeps the marking ampersand out of the measure, so "&Open " is
        // measured as "Open".
        return metrics.size(Qt::TextShowMnemonic, text);
    };

    if (const auto* label = qobject_cast<const QLabel*>(&w)) {
        if (label->text().isEmpty())
            return QString();
        const QString what = QStringLiteral("its text \"%1\"").arg(label->text());
        if (label->wordWrap()) {
            // Wrapped text trades width for height, so the width is taken as given and only the
            // height it leads to is checked.
            const int needed = label->heightForWidth(label->width());
            if (needed > label->height())
                return QStringLiteral(" cannot show %1 whole: at its width of %2 it needs a height "
                                      "of %3, it has %4")
                    .arg(what)
                    .arg(label->width())
                    .arg(needed)
                    .arg(label->height());
            return QString();
        }
        // A plain label needs its whole text; one that elides says what it needs through its
        // minimum size hint.
        const QSize needed = label->minimumSizeHint();
        if (needed.width() > label->width() || needed.height() > label->height())
            return QStringLiteral(" cannot show %1 whole: it needs %2, it has %3")
                .arg(what, SizeText(needed), SizeText(label->size()));
        return QString();
    }
    if (const auto* button = qobject_cast<const QPushButton*>(&w)) {
        if (button->text().isEmpty())
            return QString();
        return TextFits(QStringLiteral("its caption \"%1\"").arg(button->text()),
                        textSize(button->text()), PushButtonTextArea(*button));
    }
    if (const auto* check = qobject_cast<const QCheckBox*>(&w))
        return TextFits(QStringLiteral("its caption \"%1\"").arg(check->text()),
                        textSize(check->text()),
                        IndicatorButtonTextArea(*check, QStyle::SE_CheckBoxContents));
    if (const auto* radio = qobject_cast<const QRadioButton*>(&w))
        return TextFits(QStringLiteral("its caption \"%1\"").arg(radio->text()),
                        textSize(radio->text()),
                        IndicatorButtonTextArea(*radio, QStyle::SE_RadioButtonContents));
    if (const auto* tool = qobject_cast<const QToolButton*>(&w)) {
        // The size hint accounts for what the button's style setting shows, be it icon, text or
        // both, so no separate text area is worked out.
        const QSize needed = tool->sizeHint();
        if (needed.width() > tool->width() || needed.height() > tool->height())
            return QStringLiteral(" is smaller than its caption needs: it needs %1, it has %2")
                .arg(SizeText(needed), SizeText(tool->size()));
        return QString();
    }
    if (const auto* group = qobject_cast<const QGroupBox*>(&w)) {
        // Only the width is compared; the height plays no part in whether the title fits.
        if (group->width() < group->minimumSizeHint().width())
            return QStringLiteral(" is narrower than its title \"%1\" needs (%2 < %3)")
                .arg(group->title())
                .arg(group->width())
                .arg(group->minimumSizeHint().width());
        return QString();
    }
    if (const auto* combo = qobject_cast<const QComboBox*>(&w)) {
        // The field does not depend on the item, so it is worked out once. Every item is measured
        // against it, not just the current one, until the first that does not fit, which alone is
        // reported.
        const QRect field = ComboEditField(*combo);
        for (int i = 0; i < combo->count(); ++i) {
            const QString item = combo->itemText(i);
            const QString problem =
                TextFits(QStringLiteral("its item \"%1\"").arg(item), textSize(item), field);
            if (!problem.isEmpty())
                return problem;
        }
        return QString();
    }
    if (qobject_cast<const QLineEdit*>(&w) || qobject_cast<const QAbstractSpinBox*>(&w)) {
        // A line edit scrolls sideways, so text wider than the control is no fault; only too
        // little height cuts it.
        const int needed = w.minimumSizeHint().height();
        if (w.height() < needed)
            return QStringLiteral(" is lower than its text needs (%1 < %2)").arg(w.height()).arg(needed);
        return QString();
    }
    // Widgets of other kinds have no caption rule here and count as fitting.
    return QString();
}

// Appends to problems the faults found below parent. The prefix is the path of containers down to
// parent, ending in a slash, and is empty at the top; top is passed along unchanged because
// visibility is judged relative to it.
void CheckChildren(const QWidget& parent, const QString& prefix, const QWidget& top,
                   QStringList& problems)
{
    QList<const QWidget*> shown;
    for (const QWidget* child : parent.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // Windows with a parent, such as dialogs, are not placed within its area. Hidden controls
        // take no part in the layout, and isVisibleTo also answers while top itself is not shown.
        if (!child->isWindow() && child->isVisibleTo(&top))
            shown.append(child);
    }
    // Both this rectangle and each child's geometry are in the parent's coordinates, so they
    // compare directly.
    const QRect area = parent.contentsRect();
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const QWidget& a = *shown.at(i);
        const QString name = prefix + NameOf(a);
        // A control without a size gets this message alone, not a second one about its position.
        if (a.width() <= 0 || a.height() <= 0)
            problems.append(name + QStringLiteral(" has no size (%1)").arg(SizeText(a.size())));
        else if (!area.contains(a.geometry()))
            problems.append(name + QStringLiteral(" sticks out of %1: it lies at %2,%3 %4, "
                                                  "the room inside is %5,%6 %7")
                                       .arg(NameOf(parent))
                                       .arg(a.x())
                                       .arg(a.y())
                                       .arg(SizeText(a.size()))
                                       .arg(area.x())
                                       .arg(area.y())
                                       .arg(SizeText(area.size())));
        const QString caption = CaptionProblem(a);
        if (!caption.isEmpty())
            problems.append(name + caption);
        // Starting after i reports each pair once, under the earlier child's name. Controls that
        // merely touch do not intersect: one at x 0 with width 50 ends at pixel 49, so a neighbour
        // at 50 is clear of it.
        for (qsizetype j = i + 1; j < shown.size(); ++j) {
            const QWidget& b = *shown.at(j);
            if (a.geometry().intersects(b.geometry()))
                problems.append(name + QStringLiteral(" overlaps ") + NameOf(b));
        }
        // The path grows by one name per level: a label "Title" inside "Box" is reported as
        // "Box/Title".
        if (IsContainer(a))
            CheckChildren(a, name + u'/', top, problems);
    }
}

}  // namespace

QStringList LayoutProblems(const QWidget& top)
{
    QStringList problems;
    CheckChildren(top, QString(), top, problems);
    return problems;
}

QStringList TabRound(QWidget& top)
{
    QStringList reached;
    QWidget* start = QApplication::focusWidget();
    if (!start || start->window() != &top) {
        // With no focus inside top, one Tab brings it in. The control reached becomes the start of
        // the round and is listed only when it is reached again.
        QTest::keyClick(&top, Qt::Key_Tab);
        start = QApplication::focusWidget();
        if (!start || start->window() != &top)
            return {QStringLiteral("(left the window)")};
    }
    QList<const QWidget*> visited{start};
    for (;;) {
        // The key goes to whichever widget has the focus now, so a control that handles Tab itself
        // behaves as it would for a user.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* now = QApplication::focusWidget();
        if (!now || now->window() != &top) {
            reached.append(QStringLiteral("(left the window)"));
            break;
        }
        reached.append(NameOf(*now));
        // From A in a window of A, B and C the result is B, C, A. Looking at all visited controls
        // also ends a loop that misses the start: if C leads back to B, the result is B, C, B.
        if (now == start || visited.contains(now))
            break;
        visited.append(now);
    }
    return reached;
}
