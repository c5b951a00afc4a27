#pragma once

#include <QCalendarWidget>
#include <functional>

#include "core/program_date.h"

// A month calendar that holds one date, marks today and shows no week numbers.
class TDatePicker : public QCalendarWidget {
public:
    TDatePicker(QWidget* parent, int nTop, int nLeft, int nWidth, int nHeight, Date dStart);

    Date GetDate() const;
    // Setting the date from the program never runs bAssign or bChange.
    void SetDate(Date dDate);

    // Receives every date the user picks (the bound value), before bChange.
    std::function<void(Date)> bAssign;
    // Runs when the user changes the date and after each click on a day.
    std::function<void(TDatePicker*)> bChange;

    static QDate toQDate(Date d);
    static Date fromQDate(QDate q);

protected:
    void paintCell(QPainter* painter, const QRect& rect, QDate date) const override;

private:
    void userPicked();
};
