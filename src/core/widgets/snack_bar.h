// The floating message at the bottom of the window (12-pixel corners), gone after a few
// seconds. Colours of the program's conventions:
//   colors::success (green)  a success          colors::error (red)    a failure, a confirmed reject
//   colors::warning (amber)  a refused action   colors::info (blue)    neutral news
//   colors::blueGrey         a result stored without confirmation
//   no colour                the default colour: missing or invalid input, a duplicate name
#pragma once

#include <QColor>
#include <QWidget>

#include <optional>

class QLabel;
class QTimer;

namespace qc {

class SnackBar : public QWidget {
    Q_OBJECT
public:
    // Shows the message over the window of context (replacing one shown there) and returns it.
    static SnackBar *show(QWidget *context, const QString &message, std::optional<QColor> color = std::nullopt);
    // The snack bar shown now over the window of context, or nullptr.
    static SnackBar *current(QWidget *context);

    // The message as it was composed; the label shows it with the marks that keep its names in
    // reading order (messageText).
    QString message() const;
    // The colour asked for; none for the default colour.
    std::optional<QColor> color() const { return m_color; }
    QColor background() const;

    static constexpr int displayMs = 4000;

protected:
    void paintEvent(QPaintEvent *) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *) override;

private:
    SnackBar(QWidget *window, const QString &message, std::optional<QColor> color);
    void place();
    void dismiss();

    QLabel *m_label = nullptr;
    QString m_message;
    std::optional<QColor> m_color;
    QTimer *m_timer = nullptr;
};

} // namespace qc
