#include "MainWindow.h"

#include "app/ElidedLabel.h"
#include "app/core/Frame.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QMenuBar>
#include <QShortcut>
#include <QShowEvent>
#include <QTimer>

#include <utility>

namespace app {

namespace {
constexpr int kStatusHeight = 21;
constexpr int kStatusTopLine = 1; // the bar's upper border, drawn by the style sheet
constexpr int kLogoSize = 256;
constexpr int kVersionTop = 8;
constexpr int kVersionRightMargin = 22;
const QSize kConsoleClient(660, 366);
const QSize kMonitorClient(660, 391);
} // namespace

TMainF::TMainF(const ProgramInfo& info, MessageBoxes& boxes, QWidget* parent)
    : QMainWindow(parent), info_(info), boxes_(boxes) {
    setObjectName(QStringLiteral("MainF"));
    setWindowTitle(info_.title);
    setWindowIcon(QApplication::windowIcon());

    client_ = new QWidget(this);
    client_->setObjectName(QStringLiteral("client"));
    setCentralWidget(client_);

    Version = new QLabel(client_);
    Version->setObjectName(QStringLiteral("Version"));
    Version->setAlignment(Qt::AlignRight | Qt::AlignTop);
    Version->setAttribute(Qt::WA_TranslucentBackground);

    Status = new QStatusBar(this);
    Status->setObjectName(QStringLiteral("Status"));
    Status->setSizeGripEnabled(false);
    Status->setFixedHeight(kStatusHeight);
    Status->setContentsMargins(0, 0, 0, 0);
    // The panels are placed by hand in FormResize, on a strip outside the bar's own layout:
    // laid out by the bar, their widths would feed back into the window's minimum size and make
    // it grow on every resize, and the bar's margins would cut their right and lower borders.
    panelStrip_ = new QWidget(Status);
    panelStrip_->setObjectName(QStringLiteral("StatusPanels"));
    Status->installEventFilter(this);
    for (size_t i = 0; i < panels_.size(); ++i) {
        auto* panel = new ElidedLabel(panelStrip_); // a long database name: cut short, whole in its tooltip
        panel->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        panel->setFrameShape(QFrame::StyledPanel);
        panel->setTextInteractionFlags(Qt::TextSelectableByMouse);
        panel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
        panels_[i] = panel;
    }
    setStatusBar(Status);

    auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), this);
    connect(f10, &QShortcut::activated, this, &TMainF::openFirstMenu);

    if (info_.kind == ProgramKind::Console) {
        Panel1 = new QWidget(client_);
        Panel1->setObjectName(QStringLiteral("Panel1"));
        Image1 = new QLabel(Panel1);
        Image1->setObjectName(QStringLiteral("Image1"));
        Image1->setPixmap(QPixmap(QStringLiteral(":/logo-256.png")));
        Image1->setFixedSize(kLogoSize, kLogoSize);
        Panel1->setFixedSize(kLogoSize, kLogoSize);
    }

    FormCreate();
}

TMainF::~TMainF() = default;

void TMainF::FormCreate() {
    bFirst = true;
    versionText_ = versionLabelText(info_.fileVersion);
    Version->setText(displayText(versionText_));
    Version->adjustSize();
}

QSize TMainF::designClientSize() const {
    return info_.kind == ProgramKind::Console ? kConsoleClient : kMonitorClient;
}

void TMainF::placeForFirstShow() {
    // Sized when first shown, not when created: the programs add their menus in between.
    // The client area excludes the menu bar; the status bar lies inside it.
    QSize size = designClientSize();
    if (const QWidget* menu = menuWidget())
        size.rheight() += menu->sizeHint().height();
    resize(size);
    centring_.centre();
}

QString TMainF::statusText(int panel) const {
    return panels_.at(static_cast<size_t>(panel))->text();
}

void TMainF::setStatusText(int panel, const QString& text) {
    panels_.at(static_cast<size_t>(panel))->setText(text);
}

bool TMainF::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate && bFirst && !activationQueued_) {
        // Run after the activation itself has been handled; once, however many activations
        // arrive before it has run (maximising makes the window manager send more).
        activationQueued_ = true;
        QTimer::singleShot(0, this, &TMainF::FormActivate);
    }
    return QMainWindow::event(event);
}

void TMainF::FormActivate() {
    // The pending events processed below may hold further activations: they find it running.
    if (!bFirst || activationRunning_)
        return;
    activationRunning_ = true;
    showMaximized();
    QApplication::processEvents();
    bFirst = false;
    activationRunning_ = false;
    if (!CanWriteToFolder(QDir::currentPath())) {
        pendingWarning_ = QStringLiteral("Нямате ПРАВА за запис на файлове в текущата папка");
        showPendingWarning();
    }
}

void TMainF::openFirstMenu() {
    // menuBar() would make an empty bar for the monitor, which has no menu.
    auto* bar = qobject_cast<QMenuBar*>(menuWidget());
    if (!bar)
        return;
    const QList<QAction*> actions = bar->actions();
    for (QAction* action : actions) {
        if (action->menu() && action->isVisible() && action->isEnabled()) {
            bar->setActiveAction(action);
            return;
        }
    }
}

void TMainF::processPendingEvents() {
    ++handlerEventDepth_;
    QApplication::processEvents();
    if (--handlerEventDepth_ == 0 && !pendingWarning_.isEmpty())
        QMetaObject::invokeMethod(this, &TMainF::showPendingWarning, Qt::QueuedConnection);
}

void TMainF::showPendingWarning() {
    if (handlerEventDepth_ > 0 || pendingWarning_.isEmpty())
        return; // asked again once the handler is done
    const QString text = std::exchange(pendingWarning_, QString());
    boxes_.plain(text);
}

void TMainF::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    FormResize();
}

void TMainF::showEvent(QShowEvent* event) {
    if (!placed_ && !event->spontaneous()) {
        placed_ = true;
        placeForFirstShow();
    }
    QMainWindow::showEvent(event);
    FormResize();
}

void TMainF::FormResize() {
    if (Panel1) {
        const QRect outer = frameGeometry();
        Panel1->move(logoLeft(outer.width(), Panel1->width()), logoTop(outer.height(), Panel1->height()));
    }
    Version->adjustSize();
    Version->move(client_->width() - kVersionRightMargin - Version->width(), kVersionTop);
    placeStatusPanels();
}

bool TMainF::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Status && event->type() == QEvent::Resize)
        placeStatusPanels();
    return QMainWindow::eventFilter(watched, event);
}

void TMainF::placeStatusPanels() {
    // The whole bar below its top line, so that the panels' borders are drawn inside the
    // window at every size.
    panelStrip_->setGeometry(0, kStatusTopLine, Status->width(), Status->height() - kStatusTopLine);
    int left = 0;
    for (QLabel* panel : panels_) {
        const int panelWidth = statusPanelWidth(width());
        panel->setGeometry(left, 0, panelWidth, panelStrip_->height());
        left += panelWidth;
    }
}

} // namespace app
