/*
 * Gathers failed reads under caller-chosen keys and shows their messages together, with one button
 * that retries them all. failed stores or replaces a key's message and retry, and succeeded drops
 * it. Both clear the key's waiting mark and pass the earlier failing state to refresh, which
 * relayouts the ancestors and emits failingChanged only when that state changes. readThroughPanel
 * runs a coroutine read, reports its exception here with a retry that starts the same read again,
 * and clears the key when the read succeeds.
 */
#include "core/widgets/read_failure_panel.h"

#include "core/theme/app_theme.h"
#include "core/utils/text.h"
#include "core/widgets/failure_notice.h"
#include "core/widgets/icons.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/widget_pieces.h"
#include "core/widgets/wrapping_label.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace qc {

ReadFailurePanel::ReadFailurePanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("readFailure"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 24, 16, 24);
    outer->setSpacing(0);

    m_icon = new QLabel(this);
    m_icon->setAlignment(Qt::AlignCenter);
    outer->addWidget(m_icon, 0, Qt::AlignHCenter);
    outer->addSpacing(12);

    // Full width and wrapping: a long reason (a file's own message) breaks into lines, never cut.
    m_message = new WrappingLabel(QString(), this);
    m_message->setObjectName(QStringLiteral("readFailureText"));
    m_message->setTextFormat(Qt::PlainText);
    m_message->setAlignment(Qt::AlignCenter);
    setTextStyle(m_message, TextStyle::titleSmall);
    outer->addWidget(m_message);
    outer->addSpacing(16);

    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    row->addStretch(1);
    m_button = new QPushButton(buttonText(), this);
    m_button->setObjectName(QStringLiteral("readAgainButton"));
    m_button->setProperty("variant", QStringLiteral("outlined"));
    m_button->setCursor(Qt::PointingHandCursor);
    keepIconTinted(m_button, QStringLiteral("refresh"), [] { return colors::primary; });
    row->addWidget(m_button);
    m_ring = new ProgressRing(22, std::nullopt, this);
    m_ring->setObjectName(QStringLiteral("readAgainRing"));
    m_ring->hide();
    row->addWidget(m_ring, 0, Qt::AlignVCenter);
    row->addStretch(1);
    outer->addLayout(row);
    connect(m_button, &QPushButton::clicked, this, &ReadFailurePanel::readAll);

    tint();
    // The panel stays hidden until refresh finds a failure.
    QWidget::setVisible(false);
}

QString ReadFailurePanel::buttonText()
{
    return QStringLiteral("خواندن دوباره");
}

void ReadFailurePanel::failed(const QString &key, const QString &whatWasNotRead, const std::exception_ptr &e,
                              std::function<void()> readAgain)
{
    const bool was = failing();
    const QString text = failureText(whatWasNotRead, e);
    // m_failures keeps keys in the order they first failed; a repeated key replaces its entry in
    // place, so the message lines keep their order.
    auto it = std::find_if(m_failures.begin(), m_failures.end(), [&](const auto &f) { return f.first == key; });
    if (it == m_failures.end())
        m_failures.push_back({key, Failure{text, std::move(readAgain)}});
    else
        it->second = Failure{text, std::move(readAgain)};
    // A new answer for the key, failing or not, ends its wait for a retry.
    m_waiting.erase(key);
    refresh(was);
}

void ReadFailurePanel::tell(const QString &key, const QString &whatWasNotRead, const std::exception_ptr &e,
                            std::function<void()> readAgain)
{
    // This shows the failure notice first, then records the failure in the panel.
    showReadFailure(this, whatWasNotRead, e);
    failed(key, whatWasNotRead, e, std::move(readAgain));
}

void ReadFailurePanel::succeeded(const QString &key)
{
    const bool was = failing();
    std::erase_if(m_failures, [&](const auto &f) { return f.first == key; });
    m_waiting.erase(key);
    refresh(was);
}

QString ReadFailurePanel::message() const { return m_message->text(); }

void ReadFailurePanel::readAll()
{
    // A press is ignored while a retry is still waiting or when nothing has failed.
    if (readingAgain() || !failing())
        return;
    // Copied first: a reading that fails at once answers before the next one starts.
    std::vector<std::function<void()>> reads;
    for (const auto &[key, failure] : m_failures) {
        // Every key is marked as waiting before any retry runs, so refresh disables the button and
        // shows the ring.
        m_waiting.insert(key);
        reads.push_back(failure.readAgain);
    }
    refresh(true);
    // A retry may destroy the panel; the guard stops the loop before touching it again, and empty
    // callbacks are skipped.
    QPointer<ReadFailurePanel> self(this);
    for (const std::function<void()> &read : reads) {
        if (!self)
            return;
        if (read)
            read();
    }
}

void ReadFailurePanel::refresh(bool wasFailing)
{
    QStringList lines;
    for (const auto &[key, failure] : m_failures)
        lines << failure.text;
    // One line per failure, in key order, laid out as right-to-left paragraphs.
    m_message->setText(rtlParagraphs(lines.join(QLatin1Char('\n'))));
    const bool busy = readingAgain();
    // A second press while the file is read again is not taken.
    m_button->setEnabled(!busy);
    m_ring->setVisible(busy);
    const bool now = failing();
    setVisible(now);
    if (now != wasFailing) {
        // Showing or hiding the panel changes its height, so the surrounding layouts are redone.
        relayoutAncestors(this);
        emit failingChanged(now);
    }
}

void ReadFailurePanel::tint()
{
    // The icon is rendered at the widget's device pixel ratio, and is drawn again on palette and
    // style changes.
    m_icon->setPixmap(iconPixmap(QStringLiteral("sync_problem"), colors::error, 48, devicePixelRatioF()));
}

void ReadFailurePanel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        tint();
    QWidget::changeEvent(event);
}

QCoro::Task<> readThroughPanel(QPointer<ReadFailurePanel> panel, QString key, QString whatWasNotRead,
                               std::function<QCoro::Task<>()> read)
{
    try {
        // read() is called inside the try, so an exception thrown while starting the read is
        // caught as well as one thrown while awaiting it.
        QCoro::Task<> reading = read();
        co_await std::move(reading);
    } catch (...) {
        const std::exception_ptr e = std::current_exception();
        // If the panel is gone, the failure is dropped without a report.
        if (!panel)
            co_return;
        QPointer<ReadFailurePanel> where = panel;
        // The retry keeps a guarded pointer and the same read factory, so each retry starts a
        // fresh task through startReadThroughPanel, and a retry after the panel is gone does
        // nothing.
        panel->tell(key, whatWasNotRead, e, [where, key, whatWasNotRead, read] {
            if (where)
                startReadThroughPanel(where, key, whatWasNotRead, read);
        });
        co_return;
    }
    if (panel)
        panel->succeeded(key);
}

void startReadThroughPanel(ReadFailurePanel *panel, QString key, QString whatWasNotRead,
                           std::function<QCoro::Task<>()> read)
{
    // The coroutine is started and its task is not awaited; it reports to the panel itself on
    // failure or success.
    QCoro::Task<> running = readThroughPanel(QPointer<ReadFailurePanel>(panel), std::move(key),
                                             std::move(whatWasNotRead), std::move(read));
    Q_UNUSED(running);
}

} // namespace qc
