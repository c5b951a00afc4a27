/*
 * Builds and runs the dialog that edits an AppointmentForm owned by the caller, and FormProblem
 * checks that form before it is saved. RunAppointmentDialog lays out the controls and loads them
 * from the form. It then connects each change signal to one handler: take copies every control
 * into the form, and show derives which controls are enabled and visible. OK copies once more and
 * returns true. After CANCEL the form still holds whatever the last change copied into it. The
 * time combos carry hhmm integers as item data, so the form never holds display text.
 */
#include "app/appointment_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <algorithm>
#include <vector>

#include "calendar/mirel.h"
#include "toolkit/dialog.h"

namespace {

constexpr int kSubjectLength = 100;
constexpr int kWidth = 340;
constexpr int kHeight = 480;
// Indexed by day of week with 0 for Sunday, the same index that SeriesRule::aWeekdays uses.
const char* const kDayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
// Index 0 is "last", which placeOf returns for days 29 to 31.
const char* const kPlaces[5] = {"last", "first", "second", "third", "fourth"};
const char* const kWeekdayNames[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                      "Thursday", "Friday", "Saturday"};

QDate toQDate(Date d) {
    return QDate(d.year(), static_cast<int>(d.month()), static_cast<int>(d.day()));
}

Date fromQDate(const QDate& q) {
    return Date::fromYmd(q.year(), static_cast<unsigned>(q.month()),
                         static_cast<unsigned>(q.day()));
}

std::string timeText(int hhmm, bool amPm) {
    return TMirel::ConvertTime(hhmm, amPm);
}

// The times of the day on the slot grid, from nFrom to nTo, and the value held, where
// it lies off the grid (an appointment read from elsewhere keeps its time).
void fillTimes(QComboBox* box, int slot, int from, int to, int held, bool amPm) {
    std::vector<int> times;
    // Turns minutes since midnight into hhmm: m = 570 gives 9 * 100 + 30 = 930.
    for (int m = from; m <= to; m += slot) times.push_back(m / 60 * 100 + m % 60);
    if (std::find(times.begin(), times.end(), held) == times.end()) {
        // upper_bound keeps the list ascending: with a 30-minute slot, a held 945 lands between
        // 930 and 1000.
        times.insert(std::upper_bound(times.begin(), times.end(), held), held);
    }
    for (int t : times) box->addItem(QString::fromStdString(timeText(t, amPm)), t);
    // Always found, because the held value was inserted above when it was off the grid.
    box->setCurrentIndex(box->findData(held));
}

// Which occurrence of its weekday the day is within the month: days 1 to 7 give 1, and day 22
// gives 21 / 7 + 1 = 4, "fourth". Days 29 to 31 would give 5 and map to 0, "last".
int placeOf(Date d) {
    const int place = static_cast<int>((d.day() - 1) / 7) + 1;
    return place >= 5 ? 0 : place;
}

QString monthlyByWeekdayText(Date d) {
    // weekday() minus one indexes kWeekdayNames, which starts at Sunday.
    return QString("on the %1 %2")
        .arg(kPlaces[placeOf(d)], kWeekdayNames[static_cast<std::size_t>(d.weekday() - 1)]);
}

}  // namespace

// Returns the first problem found, in this order. An end equal to the start passes, all-day forms
// skip the time check, and the rule is checked only when Repeat is Offered, not when it is Kept or
// Hidden.
std::optional<std::string> FormProblem(const AppointmentForm& form) {
    if (form.dDay.isEmpty()) return "Choose the day of the appointment.";
    if (!form.lAllDay && form.nEnd < form.nStart) {
        return "The end (" + timeText(form.nEnd, false) + ") is before the start (" +
               timeText(form.nStart, false) + "): choose a later end or an earlier start.";
    }
    if (form.repeat == AppointmentForm::Repeat::Offered) return RuleProblem(form.oRule, form.dDay);
    return std::nullopt;
}

bool RunAppointmentDialog(QWidget* parent, bool lNew, AppointmentForm& form, int nSlot,
                          bool lAmPm) {
    // A slot of 0 would make the loop in fillTimes never end, and one over 60 would leave the grid
    // too sparse. Clamping makes any caller value usable.
    const int slot = std::clamp(nSlot, 1, 60);
    bool saved = false;
    TDialog dlg(parent, lNew ? "Adding Data" : "Modifying Data", kWidth, kHeight);

    dlg.AddSay(22, 20, "Day", 0, 18);
    auto* day = new QDateEdit(toQDate(form.dDay), &dlg);
    day->setObjectName("day");
    day->setDisplayFormat("MM/dd/yyyy");
    day->setCalendarPopup(true);
    day->setDateRange(QDate(1000, 1, 1), QDate(9999, 12, 31));  // what a DATE column holds
    day->setGeometry(70, 20, 110, 24);
    auto* allDay = new QCheckBox("All day", &dlg);
    allDay->setObjectName("allDay");
    allDay->setGeometry(200, 20, 100, 24);

    dlg.AddSay(52, 20, "Start", 0, 18);
    auto* start = new QComboBox(&dlg);
    start->setObjectName("start");
    start->setGeometry(70, 50, 95, 24);
    // Start times run from 0 to the last slot before midnight: with 30 minutes that is 0 up to
    // 2330. An all-day form shows 0.
    fillTimes(start, slot, 0, 24 * 60 - slot, form.lAllDay ? 0 : form.nStart, lAmPm);
    dlg.AddSay(52, 175, "End", 0, 18);
    auto* end = new QComboBox(&dlg);
    end->setObjectName("end");
    end->setGeometry(210, 50, 95, 24);
    // End times run from one slot after midnight up to 1440 minutes, so 2400 is offered. An
    // all-day form shows 2400.
    fillTimes(end, slot, slot, 24 * 60, form.lAllDay ? 2400 : form.nEnd, lAmPm);

    // Subject and text as they always were.
    QLabel* subjectLabel = dlg.AddSay(80, 20, "Subject", 0, 30);
    // The subject field starts 6 pixels right of its label, or at x 60 if that is further right.
    // It always ends at x 260, so a wide label narrows the field.
    const int subjectLeft = std::max(60, subjectLabel->geometry().right() + 6);
    const int subjectRight = 60 + 200;
    dlg.AddGet(80, subjectLeft, subjectRight - subjectLeft, 20,
               QString::fromStdString(form.cSubject).trimmed(), kSubjectLength,
               [&form](const QString& s) { form.cSubject = s.toStdString(); });
    dlg.AddSay(110, 20, "Text", 0, 30);
    dlg.AddMemo(140, 20, 260, 190, QString::fromStdString(form.cText.value_or("")),
                [&form](const QString& s) { form.cText = s.toStdString(); });

    // Repeat.
    const bool repeats = form.repeat != AppointmentForm::Repeat::Hidden;
    QLabel* repeatLabel = dlg.AddSay(342, 20, "Repeat", 0, 18);
    auto* freq = new QComboBox(&dlg);
    freq->setObjectName("repeat");
    freq->setGeometry(70, 340, 95, 24);
    freq->addItems({"None", "Daily", "Weekly", "Monthly", "Yearly"});
    // Index 5 exists only for a Kept rule; take maps it back to Kept and leaves oRule alone.
    if (form.repeat == AppointmentForm::Repeat::Kept) freq->addItem("As imported");
    QLabel* everyLabel = dlg.AddSay(342, 172, "every", 0, 18);
    auto* every = new QSpinBox(&dlg);
    every->setObjectName("every");
    every->setRange(1, kMaxRuleInterval);
    every->setGeometry(210, 340, 55, 24);
    QLabel* unit = dlg.AddSay(342, 270, "weeks", 60, 18);
    std::vector<QCheckBox*> weekdays;
    for (int i = 0; i < 7; ++i) {
        // i = 0 gives 1 (Monday) and i = 6 gives 0 (Sunday), so the boxes read Monday to Sunday
        // while dow indexes kDayNames and aWeekdays from Sunday.
        const int dow = (i + 1) % 7;  // Monday first, as the calendar's weeks
        auto* box = new QCheckBox(kDayNames[dow], &dlg);
        box->setObjectName(QString("weekday%1").arg(dow));
        box->setGeometry(20 + i * 44, 370, 44, 24);
        weekdays.push_back(box);
    }
    auto* monthly = new QComboBox(&dlg);
    monthly->setObjectName("monthly");
    monthly->setGeometry(70, 370, 230, 24);
    QLabel* endsLabel = dlg.AddSay(402, 20, "Ends", 0, 18);
    auto* ends = new QComboBox(&dlg);
    ends->setObjectName("ends");
    ends->setGeometry(70, 400, 95, 24);
    ends->addItems({"never", "on", "after"});
    auto* until = new QDateEdit(&dlg);
    until->setObjectName("until");
    until->setDisplayFormat("MM/dd/yyyy");
    until->setCalendarPopup(true);
    until->setDateRange(QDate(1000, 1, 1), QDate(9999, 12, 31));
    until->setGeometry(175, 400, 110, 24);
    // Shares its place with until; show makes only the one matching "Ends" visible.
    auto* count = new QSpinBox(&dlg);
    count->setObjectName("count");
    count->setRange(1, kMaxRuleCount);
    count->setSuffix(" times");
    count->setGeometry(175, 400, 100, 24);

    // The controls show the form; from here on each change goes into the form.
    const SeriesRule& r = form.oRule;
    // These setters run before any signal is connected, so loading the form does not trigger take.
    allDay->setChecked(form.lAllDay);
    // The combo index equals the Freq value, so the enumerators must stay in the order None,
    // Daily, Weekly, Monthly, Yearly.
    freq->setCurrentIndex(form.repeat == AppointmentForm::Repeat::Kept ? 5
                                                                       : static_cast<int>(r.freq));
    every->setValue(std::clamp(r.nInterval, 1, kMaxRuleInterval));
    for (int i = 0; i < 7; ++i) {
        const int dow = (i + 1) % 7;
        weekdays[static_cast<std::size_t>(i)]->setChecked(
            r.aWeekdays[static_cast<std::size_t>(dow)]);
    }
    ends->setCurrentIndex(static_cast<int>(r.end));
    // A rule with no end date offers the day plus 30 days.
    until->setDate(toQDate(r.dUntil.isEmpty() ? form.dDay + 30 : r.dUntil));
    count->setValue(std::clamp(r.nCount, 1, kMaxRuleCount));

    auto show = [&] {
        const bool timed = !allDay->isChecked();
        start->setEnabled(timed);
        end->setEnabled(timed);
        const int f = freq->currentIndex();
        // Only Daily to Yearly show the interval and end controls; None and "As imported" hide
        // them.
        const bool ruled = repeats && f >= 1 && f <= 4;
        for (QWidget* w : {static_cast<QWidget*>(repeatLabel), static_cast<QWidget*>(freq)}) {
            w->setVisible(repeats);
        }
        for (QWidget* w : {static_cast<QWidget*>(everyLabel), static_cast<QWidget*>(every),
                           static_cast<QWidget*>(unit), static_cast<QWidget*>(endsLabel),
                           static_cast<QWidget*>(ends)}) {
            w->setVisible(ruled);
        }
        static const char* const kUnits[5] = {"", "days", "weeks", "months", "years"};
        if (ruled) unit->setText(kUnits[f]);
        for (QCheckBox* box : weekdays) box->setVisible(ruled && f == 2);
        monthly->setVisible(ruled && f == 3);
        const Date d = fromQDate(day->date());
        // The monthly items are rebuilt on every call because their text depends on the chosen
        // day. clear() would otherwise emit currentIndexChanged with index -1, which would
        // re-enter changed and store that into the form.
        monthly->blockSignals(true);
        monthly->clear();
        monthly->addItems({QString("on day %1").arg(d.day()), monthlyByWeekdayText(d)});
        // The choice comes back from the form, so take must have stored it before show runs.
        monthly->setCurrentIndex(form.oRule.lMonthlyByWeekday ? 1 : 0);
        monthly->blockSignals(false);
        until->setVisible(ruled && ends->currentIndex() == 1);
        count->setVisible(ruled && ends->currentIndex() == 2);
    };
    auto take = [&] {
        form.dDay = fromQDate(day->date());
        form.lAllDay = allDay->isChecked();
        // For an all-day form the times are not copied, so the earlier timed values come back when
        // all-day is unchecked.
        if (!form.lAllDay) {
            form.nStart = start->currentData().toInt();
            form.nEnd = end->currentData().toInt();
        }
        const int f = freq->currentIndex();
        if (f == 5) {
            form.repeat = AppointmentForm::Repeat::Kept;
        } else if (repeats) {
            form.repeat = AppointmentForm::Repeat::Offered;
            SeriesRule& rule = form.oRule;
            rule.freq = static_cast<SeriesRule::Freq>(f);
            rule.nInterval = every->value();
            for (int i = 0; i < 7; ++i) {
                rule.aWeekdays[static_cast<std::size_t>((i + 1) % 7)] =
                    weekdays[static_cast<std::size_t>(i)]->isChecked();
            }
            rule.lMonthlyByWeekday = monthly->currentIndex() == 1;
            rule.end = static_cast<SeriesRule::End>(ends->currentIndex());
            // Until and count are stored even while hidden, so switching "Ends" back restores
            // them.
            rule.dUntil = fromQDate(until->date());
            rule.nCount = count->value();
        }
    };
    show();
    // take runs before show, so show reads the monthly choice the user just made.
    auto changed = [&] {
        take();
        show();
    };
    QObject::connect(day, &QDateEdit::dateChanged, &dlg, changed);
    QObject::connect(allDay, &QCheckBox::toggled, &dlg, changed);
    for (QComboBox* box : {start, end, freq, monthly, ends}) {
        QObject::connect(box, &QComboBox::currentIndexChanged, &dlg, changed);
    }
    for (QSpinBox* box : {every, count}) {
        QObject::connect(box, &QSpinBox::valueChanged, &dlg, changed);
    }
    QObject::connect(until, &QDateEdit::dateChanged, &dlg, changed);
    for (QCheckBox* box : weekdays) QObject::connect(box, &QCheckBox::toggled, &dlg, changed);

    // OK copies the controls once more, so the form matches what is on screen even when no change
    // signal fired last.
    dlg.AddButton(440, 20, 60, 26, "OK", [&] {
        take();
        saved = true;
        dlg.End();
    });
    dlg.AddButton(440, 200, 72, 26, "CANCEL", [&] { dlg.End(); });
    dlg.Activate();
    return saved;
}
