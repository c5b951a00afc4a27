// Search by words: the field over the calendar, its list, and the day it opens.
#include <QKeySequence>
#include <QShortcut>
#include <QStringList>

#include <memory>

#include "app/appointment_search.h"
#include "app/data_worker.h"
#include "app/error_capture.h"
#include "app/resources.h"
#include "app/sample_mirel.h"
#include "calendar/cal_info.h"
#include "calendar/mirel.h"
#include "calendar/mirel_window.h"
#include "db/server.h"
#include "toolkit/search_box.h"

namespace {
constexpr int kListed = 200;  // enough to choose from; more words narrow it
}

void SampleMirel::BuildFindPanel() {
    TTaskPanel* tools =
        oExBar->AddPanel("Find and print", ResourcePath("bitmaps/32x32/people.bmp"), 100);
    const QString link = ResourcePath("bitmaps/16x16/additem.bmp");
    tools->AddLink("Find... (Ctrl+F)", link, [this] { OpenSearch(); });
    tools->AddLink("Print... (Ctrl+P)", link, [this] { PrintShown(); });
    tools->AddLink("Export as PDF...", link, [this] { ExportPdf(); });
    auto* find = new QShortcut(QKeySequence::Find, oWnd.get());
    QObject::connect(find, &QShortcut::activated, [this] { OpenSearch(); });
    auto* print = new QShortcut(QKeySequence::Print, oWnd.get());
    QObject::connect(print, &QShortcut::activated, [this] { PrintShown(); });
}

void SampleMirel::OpenSearch() {
    if (!oSearch) {
        oSearch = new TSearchBox(oPanelMirel.data());
        oSearch->bChanged = [this](const QString& text) { Search(text.toStdString()); };
        oSearch->bChosen = [this](int nRow) { OpenFound(nRow); };
    }
    oSearch->Open();
}

void SampleMirel::Search(const std::string& cText) {
    if (!oSearch) return;
    // On the data worker: a slow server never holds up typing. Only the answer to the
    // latest words is shown.
    const int nAsked = ++nSearchAsked;
    if (!oData) {
        SearchResult none;
        none.failure = "no connection to the database server";
        ShowFound(none);
        return;
    }
    auto result = std::make_shared<SearchResult>();
    oData->Post(
        [result, cText](brovan::TBrovanSrv& srv) {
            *result = FindAppointments(srv, cText, kListed);
            return !result->failure;
        },
        [this, nAsked, result](const DataWorker::Outcome& outcome) {
            if (nAsked != nSearchAsked) return;
            if (!outcome.errors.empty()) result->failure = DescribeErrors(outcome.errors);
            if (result->failure) {
                result->aRows.clear();
                result->lMore = false;
            }
            ShowFound(*result);
        });
}

void SampleMirel::ShowFound(const SearchResult& result) {
    if (!oSearch) return;
    aFound = result.aRows;
    QStringList lines;
    for (const AppointmentRow& row : aFound)
        lines << QString::fromStdString(FoundLine(row, oMirel->oView->lAmPm));
    QString note;
    if (result.failure) {
        // The words stay in the field: the next key, or Enter, asks again.
        note = QString::fromStdString("The search failed: " + *result.failure);
    } else if (result.lMore) {
        note = QString("The first %1 are listed: more words narrow the search").arg(kListed);
    } else if (aFound.empty() && !oSearch->cText().trimmed().isEmpty()) {
        note = "No appointment holds these words";
    }
    oSearch->SetRows(lines, note);
}

void SampleMirel::OpenFound(int nRow) {
    if (nRow < 0 || nRow >= static_cast<int>(aFound.size())) return;
    const AppointmentRow row = aFound[static_cast<std::size_t>(nRow)];
    oSearch->hide();
    oMirel->SetDayView(row.day);
    // The reload made new items: the one found is picked by its key.
    for (const auto& [id, item] : oMirel->hCalInfo) {
        if (item->nIdx != row.idx) continue;
        oMirel->oCalInfo = item;
        oMirel->SelectCalInfo();
        break;
    }
    oMirel->Refresh();
    oMirel->oWindow()->setFocus();
}
