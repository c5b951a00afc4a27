/*
 * Shows a floating search panel in which the field keeps the keyboard and the list only displays
 * results. Each edit restarts a single-shot timer whose timeout hands the text to bChanged, and
 * the caller answers with SetRows. Choosing flushes a pending timer first, so bChanged has run for
 * the current text before the row is read. The field's event filter takes the navigation keys
 * before the field sees them.
 */
#include "toolkit/search_box.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {
constexpr int kWidth = 460;
constexpr int kHeight = 320;
constexpr int kMargin = 8;
}  // namespace

TSearchBox::TSearchBox(QWidget* parent)
    : QFrame(parent),
      edit_(new QLineEdit(this)),
      list_(new QListWidget(this)),
      note_(new QLabel(this)),
      timer_(new QTimer(this)) {
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    edit_->setPlaceholderText("Find appointments");
    edit_->setClearButtonEnabled(true);
    layout->addWidget(edit_);
    layout->addWidget(list_);
    layout->addWidget(note_);
    list_->setFocusPolicy(Qt::NoFocus);  // the keys stay in the field
    timer_->setSingleShot(true);
    // Text set in code through oEdit emits no textEdited, so it starts no search.
    QObject::connect(timer_, &QTimer::timeout, this, [this] {
        if (bChanged) bChanged(edit_->text());
    });
    QObject::connect(edit_, &QLineEdit::textEdited, this, [this] {
        // A zero or negative delay asks at once and also stops any wait begun under an earlier
        // delay.
        if (nDelayMs <= 0) {
            timer_->stop();
            if (bChanged) bChanged(edit_->text());
        } else {
            // Because each key restarts the timer, bChanged runs once, nDelayMs after the last
            // key.
            timer_->start(nDelayMs);
        }
    });
    QObject::connect(list_, &QListWidget::itemDoubleClicked, this, [this] { choose(); });
    edit_->installEventFilter(this);
    // Starts hidden; Open shows it.
    hide();
}

void TSearchBox::Open() {
    place();
    show();
    raise();
    edit_->setFocus();
    edit_->selectAll();
}

void TSearchBox::SetRows(const QStringList& aRows, const QString& cNote) {
    list_->clear();
    list_->addItems(aRows);
    if (!aRows.isEmpty()) list_->setCurrentRow(0);
    note_->setText(cNote);
}

QString TSearchBox::cText() const {
    return edit_->text();
}

int TSearchBox::nCurrent() const {
    return list_->currentRow();
}

void TSearchBox::place() {
    const QWidget* p = parentWidget();
    // For example, a 600 by 250 parent gives a 460 by 250 box at x 140; without a parent the box
    // sits at 0,0 at full size.
    const int w = p ? std::min(kWidth, p->width()) : kWidth;
    const int h = p ? std::min(kHeight, p->height()) : kHeight;
    setGeometry(p ? p->width() - w : 0, 0, w, h);
}

void TSearchBox::choose() {
    // Answers typed but not yet asked for come first.
    if (timer_->isActive()) {
        timer_->stop();
        if (bChanged) bChanged(edit_->text());
    }
    const int row = list_->currentRow();
    // With no current row, as with an empty list, nothing is called.
    if (row >= 0 && bChosen) bChosen(row);
}

bool TSearchBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edit_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const int rows = list_->count();
        switch (key) {
            case Qt::Key_Down:
                // Down stops at the last row and Up at the first. Both keys are consumed even when
                // there are no rows, so they never reach the field.
                if (rows > 0) list_->setCurrentRow(std::min(list_->currentRow() + 1, rows - 1));
                return true;
            case Qt::Key_Up:
                if (rows > 0) list_->setCurrentRow(std::max(list_->currentRow() - 1, 0));
                return true;
            case Qt::Key_Return:
            case Qt::Key_Enter:
                choose();
                return true;
            case Qt::Key_Escape:
                hide();
                // Focus goes back to the parent, because the hidden field can no longer use it.
                if (parentWidget()) parentWidget()->setFocus();
                return true;
            default:
                break;
        }
    }
    return QFrame::eventFilter(watched, event);
}
