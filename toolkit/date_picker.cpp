/*
 * Sets up a single-selection month calendar with no week-number column and a slightly smaller
 * font. User picks pass through userPicked, which hands the date to bAssign and then calls
 * bChange. SetDate moves both the selection and the shown month while signals are blocked, so
 * dates set by the program never reach those callbacks. paintCell draws the stock cell and then
 * frames today in orange, and toQDate/fromQDate map an empty Date to an invalid QDate and back.
 */
#include "toolkit/date_picker.h"

#include <QPainter>
#include <QSignalBlocker>

#include "toolkit/color.h"

TDatePicker::TDatePicker(QWidget* parent, int top, int left, int width, int height, Date dStart)
    : QCalendarWidget(parent) {
    setSelectionMode(QCalendarWidget::SingleSelection);
    setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    setGridVisible(false);
    // A little smaller than the default, so three-letter day names fit 220 pixels.
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    setFont(small);
    setGeometry(left, top, width, height);
    SetDate(dStart);
    // Both signals lead to userPicked. Clicking the day that is already selected still reports,
    // and clicking a different day reports once for each signal.
    connect(this, &QCalendarWidget::selectionChanged, this, [this] { userPicked(); });
    connect(this, &QCalendarWidget::clicked, this, [this] { userPicked(); });
}

Date TDatePicker::GetDate() const {
    return fromQDate(selectedDate());
}

void TDatePicker::SetDate(Date dDate) {
    // An empty date changes neither the selection nor the shown month.
    if (dDate.isEmpty()) return;
    const QSignalBlocker quiet(this);
    setSelectedDate(toQDate(dDate));
    // The selection alone does not turn the page, so the month holding the date is shown
    // explicitly.
    setCurrentPage(dDate.year(), static_cast<int>(dDate.month()));
}

void TDatePicker::userPicked() {
    if (bAssign) bAssign(GetDate());
    if (bChange) bChange(this);
}

void TDatePicker::paintCell(QPainter* painter, const QRect& rect, QDate date) const {
    QCalendarWidget::paintCell(painter, rect, date);
    if (date != QDate::currentDate()) return;
    painter->save();
    painter->setPen(QPen(toQColor(RGB(235, 137, 0)), 1));
    painter->setBrush(Qt::NoBrush);
    // Shrinking by one pixel keeps the one-pixel pen's right and bottom lines inside the cell: for
    // a 30x20 cell the frame covers x 0..29 and y 0..19.
    painter->drawRect(rect.adjusted(0, 0, -1, -1));
    painter->restore();
}

QDate TDatePicker::toQDate(Date d) {
    if (d.isEmpty()) return {};
    return QDate(d.year(), static_cast<int>(d.month()), static_cast<int>(d.day()));
}

Date TDatePicker::fromQDate(QDate q) {
    if (!q.isValid()) return {};
    return Date::fromYmd(q.year(), static_cast<unsigned>(q.month()),
                         static_cast<unsigned>(q.day()));
}
