// The list of stored results of the analyte panel: a model (EntryListModel) painted row by row
// by EntryRowDelegate, only the rows that can be seen; no widget per row. Each row shows the
// value, time, recorder, z-score, verdict and badges, the corrective action, and its buttons
// (exclude or return, corrective action, edit, delete) with their tooltips.
#pragma once

#include "features/biochemistry/panel/entry_list_model.h"

#include <QFontMetrics>
#include <QHash>
#include <QPixmap>
#include <QStyledItemDelegate>
#include <QWidget>

#include <array>
#include <map>
#include <optional>
#include <vector>

class QVariantAnimation;

namespace qc {

class EntryRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    enum class Button { exclude, action, edit, remove };
    static constexpr int kButtons = 4;

    // Where everything of one row lies, in the view's coordinates.
    struct Layout {
        QRect frame;
        QRect value, time, recorderIcon, recorder, z, verdictBadge, notConfirmedBadge;
        std::array<QRect, kButtons> buttons; // empty when the row has no such button
        QRect actionBox, actionIcon, actionText;
    };

    explicit EntryRowDelegate(QObject *parent = nullptr);

    Layout layout(const EvaluatedPoint &point, const QString &unit, const QRect &row, bool rtl) const;
    int rowHeight(const EvaluatedPoint &point, int width) const;
    void paintRow(QPainter &p, const EvaluatedPoint &point, const QString &unit, const QRect &row, bool rtl,
                  qreal glow, std::optional<Button> hovered) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // Rows at least this wide put the verdict badge on the first line.
    void setWide(bool wide) { m_wide = wide; }
    bool wide() const { return m_wide; }

    // The recorder's name as the row draws it in its place: whole where it fits, else cut with "…",
    // kept in its own direction, so that a cut Latin name keeps its "…" at its end in a
    // right-to-left row.
    static QString shownRecorder(const EvaluatedPoint &point, const QFont &font, int width);

    static bool hasButton(const EvaluatedPoint &point, Button button);
    static QString toolTip(const EvaluatedPoint &point, Button button);

private:
    QPixmap badge(const QString &label, const QColor &color, const QString &icon, qreal dpr, bool rtl) const;
    QPixmap verdictBadge(const EvaluatedPoint &point, qreal dpr, bool rtl) const;
    int actionTextHeight(const QString &text, int width) const;

    bool m_wide = true;
    mutable QHash<QString, QPixmap> m_badges;
    mutable QHash<QString, int> m_textHeights;
};

class EntryListView : public QWidget {
    Q_OBJECT
public:
    using Button = EntryRowDelegate::Button;

    explicit EntryListView(QWidget *parent = nullptr);

    EntryListModel *model() const { return m_model; }
    EntryRowDelegate *delegate() const { return m_delegate; }

    int rowCount() const { return m_model->rowCount(); }
    QRect rowRect(int row) const;
    // The button's rectangle in this widget; empty when the row has no such button.
    QRect buttonRect(int row, Button button) const;
    // The row under a point of this widget.
    std::optional<int> rowAt(int y) const;

    // The row shown highlighted (fading in and out over 300 ms).
    void setHighlighted(std::optional<qint64> entryId);
    bool isHighlighted(qint64 entryId) const { return m_highlighted == entryId; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

Q_SIGNALS:
    void buttonClicked(qint64 entryId, EntryRowDelegate::Button button);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool event(QEvent *event) override;

private:
    struct Hit {
        int row = -1;
        std::optional<Button> button;
        bool recorder = false;
    };
    void relayout();
    Hit hitAt(QPoint pos) const;
    qreal glowOf(qint64 entryId) const;

    EntryListModel *m_model = nullptr;
    EntryRowDelegate *m_delegate = nullptr;
    std::vector<int> m_tops; // row tops, plus the end
    int m_laidOutWidth = -1;
    std::optional<qint64> m_highlighted;
    std::map<qint64, std::pair<qreal, qreal>> m_glow; // entry -> (from, to)
    qreal m_glowProgress = 1.0;
    QVariantAnimation *m_glowAnimation = nullptr;
    Hit m_hover;
    Hit m_pressed;
};

} // namespace qc
