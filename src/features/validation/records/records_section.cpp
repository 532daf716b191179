/*
 * Builds the save card and the records list of a tool tab on top of a SavableToolState. The
 * section listens to the state's changed signal. refresh updates the save card's texts and busy
 * state every time, but rebuilds the record lines only when the rows or the edited id differ from
 * what was last shown. Lines are also rebuilt after a palette change (deferred) and when the
 * read-failure panel changes. Each RecordLine is made from one database row and calls back into
 * the state through a QPointer, so a click after the state is gone does nothing.
 */
#include "features/validation/records/records_section.h"

#include "core/constants/qc_verdict.h"
#include "core/theme/app_theme.h"
#include "core/utils/jalali_utils.h"
#include "core/utils/text.h"
#include "core/widgets/app_card.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/icons.h"
#include "core/widgets/busy_button.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/read_failure_panel.h"
#include "core/widgets/status_badge.h"
#include "core/widgets/text_field.h"
#include "core/widgets/widget_pieces.h"
#include "features/settings/lab_name_row.h"
#include "features/validation/records/record_json.h"
#include "features/validation/records/savable_tool_state.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace qc {

namespace {


// A line of one icon and a heading.
QWidget *cardHeading(const QString &icon, const QColor &color, const QString &text, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    h->addWidget(iconLabel(icon, color, 22, row), 0, Qt::AlignVCenter);
    h->addWidget(plainTextLabel(text, TextStyle::titleMedium, row), 0, Qt::AlignVCenter);
    // The stretch keeps icon and text together at the start. buildSaveCard casts this layout to
    // QHBoxLayout and appends a badge after the stretch, which puts the badge at the far end.
    h->addStretch(1);
    return row;
}

// A label that shows as much of its text as fits, ending in "…", and the whole text as tooltip.
class ElidingLabel : public QLabel {
public:
    // The full text is kept in m_full; the shown text is the full text until the first resize, and
    // then an elided form of it.
    ElidingLabel(QString text, TextStyle style, QWidget *parent) : QLabel(parent), m_full(std::move(text))
    {
        setTextFormat(Qt::PlainText);
        setTextStyle(this, style);
        // The Ignored horizontal policy lets the layout shrink the label below its text width,
        // down to 40 pixels, and elision then shortens the text.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setMinimumWidth(40);
        setToolTip(tooltipText(m_full));
        setText(m_full);
    }
    // titleText and detailText read this, since text() may hold the shortened form.
    QString fullText() const { return m_full; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        // Elides from the full text each time, so widening the label brings the text back. width()
        // is already the new width after the base handler.
        setText(fontMetrics().elidedText(m_full, Qt::ElideRight, width()));
    }

private:
    QString m_full;
};

QString rowText(const sqlite::Row &row, const char *column)
{
    const QVariant v = row.value(QString::fromLatin1(column));
    // A NULL column reads as empty; any other value is trimmed.
    return v.isNull() ? QString() : v.toString().trimmed();
}

} // namespace

// ---- one record line ---------------------------------------------------------

RecordLine::RecordLine(SavableToolState *state, const sqlite::Row &row, bool highlighted, QWidget *parent)
    : QWidget(parent), m_highlighted(highlighted)
{
    setObjectName(QStringLiteral("recordLine"));
    // Keeps the row's id on the widget as a dynamic property.
    setProperty("recordId", row.value(QStringLiteral("id")));
    const AppTheme &theme = AppTheme::current();
    auto *h = new QHBoxLayout(this);
    h->setContentsMargins(12, 8, 12, 8);
    h->setSpacing(10);
    h->addWidget(iconLabel(QStringLiteral("description"), theme.icon(), 22, this), 0, Qt::AlignVCenter);

    // A missing, NULL or blank title shows a fixed placeholder instead.
    QString title = rowText(row, "title");
    if (title.isEmpty())
        title = QStringLiteral("(بدون عنوان)");
    QStringList parts;
    const QVariant createdAt = row.value(QStringLiteral("created_at"));
    // created_at is taken as an integer and formatted as a Jalali date and time; when it is NULL,
    // no date part is added.
    if (!createdAt.isNull() && createdAt.isValid())
        parts << JalaliUtils::formatDateTime(createdAt.toLongLong());
    if (const QString author = rowText(row, "created_by"); !author.isEmpty())
        parts << nameSpan(author);
    // Reading never fails: a bad summary gives an empty headline and no verdict, so neither the
    // headline part nor a verdict badge appears.
    const RecordSummary summary = readRecordSummary(row.value(QStringLiteral("summary")));
    // The headline's own parts ("t=7.216", "t بحرانی=2.26") read from the right, each whole.
    if (!summary.headline.trimmed().isEmpty())
        parts << withVisibleSeparators(summary.headline.trimmed());

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = new ElidingLabel(userText(title), TextStyle::titleSmall, this);
    m_title->setObjectName(QStringLiteral("recordTitle"));
    // The detail line joins date, author and headline in that order, skipping any that are
    // missing.
    m_detail = new ElidingLabel(rtlLine(joinedParts(parts)), TextStyle::bodySmall, this);
    m_detail->setObjectName(QStringLiteral("recordDetail"));
    // Beside the icon whatever the direction of the text: a Latin title reads from the left but
    // does not stand at the far end of the line.
    alignToStart(m_title);
    alignToStart(m_detail);
    texts->addWidget(m_title);
    texts->addWidget(m_detail);
    h->addLayout(texts, 1);

    // A result its tool holds not valid is listed as such, whatever verdict its figures gave.
    std::optional<QString> notValid;
    // The payload is read only to ask the tool's hooks for a not-valid reason; a payload that does
    // not parse gives none, and the summary's verdict then decides.
    if (const std::optional<OrderedJson> payload = readRecordPayload(row.value(QStringLiteral("payload"))))
        notValid = state->hooks().notValidReason(*payload);
    // The not-valid badge wins over the summary's verdict. With neither, m_badge stays nullptr and
    // no badge is shown.
    if (notValid) {
        m_badge = StatusBadge::notValid(QcVerdictX::notValidLabel(), this);
        m_badge->setToolTip(tooltipText(QcVerdictX::notValidWithReason(*notValid)));
        m_badge->setObjectName(QStringLiteral("recordBadge"));
        h->addWidget(m_badge, 0, Qt::AlignVCenter);
    } else if (summary.accepted) {
        // true gives a green check badge, and false gives a red cancel badge.
        m_badge = *summary.accepted
                      ? new StatusBadge(QStringLiteral("قابل قبول"), colors::success, QStringLiteral("check"), this)
                      : new StatusBadge(QStringLiteral("خارج از حد"), colors::error, QStringLiteral("cancel"), this);
        m_badge->setObjectName(QStringLiteral("recordBadge"));
        h->addWidget(m_badge, 0, Qt::AlignVCenter);
    }

    m_load = flatIconButton(QStringLiteral("edit"), theme.icon(), QStringLiteral("بارگذاری برای مشاهده/ویرایش"), this);
    m_load->setObjectName(QStringLiteral("loadRecordButton"));
    m_print = flatIconButton(QStringLiteral("print"), theme.icon(), QStringLiteral("چاپ"), this);
    m_print->setObjectName(QStringLiteral("printRecordButton"));
    m_delete = flatIconButton(QStringLiteral("delete"), colors::error, QStringLiteral("حذف"), this);
    m_delete->setObjectName(QStringLiteral("deleteRecordButton"));
    for (QPushButton *b : {m_load, m_print, m_delete}) {
        // The icon-only buttons get their tooltip as accessible name.
        b->setAccessibleName(b->toolTip());
        h->addWidget(b, 0, Qt::AlignVCenter);
    }
    // Through the QPointer, each click does nothing once the state is destroyed. The row is
    // captured by value, so each button acts on the row as it was when the line was built.
    QPointer<SavableToolState> target(state);
    connect(m_load, &QPushButton::clicked, this, [target, row] {
        if (target)
            target->loadRecord(row);
    });
    connect(m_print, &QPushButton::clicked, this, [target, row] {
        if (target)
            startDetached(target->loadAndPrint(row));
    });
    connect(m_delete, &QPushButton::clicked, this, [target, row] {
        if (target)
            startDetached(target->deleteRecord(row));
    });
    // Print starts disabled while the state is printing; refresh updates it later.
    setPrintEnabled(!state->printing());
}

QString RecordLine::titleText() const
{
    // The constructor always creates m_title and m_detail as ElidingLabel, and this cast relies on
    // that. The full text is used, without the direction marks added for display.
    return withoutDirectionMarks(static_cast<ElidingLabel *>(m_title)->fullText());
}

QString RecordLine::detailText() const
{
    return withoutDirectionMarks(static_cast<ElidingLabel *>(m_detail)->fullText());
}

void RecordLine::setPrintEnabled(bool enabled)
{
    m_print->setEnabled(enabled);
}

void RecordLine::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the 1-pixel border on pixel centres, so it is not clipped at the
    // widget's edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(box, 12, 12);
    // A highlighted line gets an 8 % primary tint with a primary border; any other line is filled
    // with the theme background and has no border.
    if (m_highlighted) {
        p.fillPath(path, withAlpha(colors::primary, 0.08));
        p.setPen(QPen(colors::primary, 1));
        p.drawPath(path);
    } else {
        p.fillPath(path, AppTheme::current().background());
    }
}

// ---- the two cards -------------------------------------------------------------

RecordsSection::RecordsSection(SavableToolState *state, QWidget *parent)
    : QWidget(parent), m_state(state), m_retintLines(this, [this] {
          // The deferred rebuild only runs after the first build and while the state still exists;
          // changeEvent requests it.
          if (m_built && m_state)
              rebuildLines();
      })
{
    setObjectName(QStringLiteral("recordsSection"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    // Both cards are built before the first refresh, which uses m_editingBadge, m_save, m_new and
    // m_printBusy.
    buildSaveCard();
    buildRecordsCard();
    column->addWidget(m_saveCard);
    column->addWidget(m_recordsCard);
    connect(state, &SavableToolState::changed, this, &RecordsSection::refresh);
    // m_built is still false here, so this first refresh always builds the lines.
    refresh();
}

void RecordsSection::buildSaveCard()
{
    m_saveCard = new AppCard(nullptr, 18, this);
    m_saveCard->setObjectName(QStringLiteral("saveCard"));
    QVBoxLayout *body = m_saveCard->body();
    body->setSpacing(14);

    QWidget *heading = cardHeading(QStringLiteral("save"), colors::primary, QStringLiteral("ذخیره و چاپ نتیجه"), m_saveCard);
    m_editingBadge = new StatusBadge(QStringLiteral("در حال ویرایش سابقه‌ی ذخیره‌شده"), colors::info,
                                     QStringLiteral("edit_note"), heading);
    m_editingBadge->setObjectName(QStringLiteral("editingBadge"));
    // This cast relies on cardHeading giving its row a QHBoxLayout.
    static_cast<QHBoxLayout *>(heading->layout())->addWidget(m_editingBadge, 0, Qt::AlignVCenter);
    body->addWidget(heading);

    // The title field is shown only when the tool's hooks ask for it; the widget itself comes from
    // the state.
    if (m_state->hooks().showTitleField())
        body->addWidget(m_state->titleController());

    auto *buttons = new QWidget(m_saveCard);
    auto *flow = new FlowLayout(buttons, 10, 10);
    flow->setContentsMargins(0, 0, 0, 0);
    m_save = new QPushButton(tintedIcon(QStringLiteral("save"), Qt::white), QString(), buttons);
    m_save->setObjectName(QStringLiteral("saveRecordButton"));
    m_save->setCursor(Qt::PointingHandCursor);
    m_print = new QPushButton(QStringLiteral("چاپ / PDF"), buttons);
    m_print->setObjectName(QStringLiteral("printButton"));
    m_print->setProperty("variant", QStringLiteral("outlined"));
    m_print->setCursor(Qt::PointingHandCursor);
    // The busy wrapper around print is switched by refresh from the state's printing flag.
    m_printBusy = new BusyButton(m_print, QStringLiteral("print"), colors::primary, colors::primary, 16);
    m_new = new QPushButton(tintedIcon(QStringLiteral("add"), colors::primary), QStringLiteral("سابقه‌ی جدید"), buttons);
    m_new->setObjectName(QStringLiteral("newRecordButton"));
    m_new->setProperty("variant", QStringLiteral("text"));
    m_new->setCursor(Qt::PointingHandCursor);
    // One height for the row, so that the text button lines up with the framed ones.
    for (QPushButton *b : {m_print, m_new})
        b->setMinimumHeight(m_save->sizeHint().height());
    flow->addWidget(m_save);
    flow->addWidget(m_print);
    flow->addWidget(m_new);
    body->addWidget(buttons);
    body->addWidget(new LabNameRow(m_saveCard));

    QPointer<SavableToolState> target(m_state);
    // Save and print return work that startDetached runs; "new record" acts at once.
    connect(m_save, &QPushButton::clicked, this, [target] {
        if (target)
            startDetached(target->saveRecord());
    });
    connect(m_print, &QPushButton::clicked, this, [target] {
        if (target)
            startDetached(target->printRecord());
    });
    connect(m_new, &QPushButton::clicked, this, [target] {
        if (target)
            target->newRecord();
    });
}

void RecordsSection::buildRecordsCard()
{
    m_recordsCard = new AppCard(nullptr, 18, this);
    m_recordsCard->setObjectName(QStringLiteral("recordsCard"));
    QVBoxLayout *body = m_recordsCard->body();
    body->setSpacing(12);
    body->addWidget(cardHeading(QStringLiteral("history"), AppTheme::current().icon(), QStringLiteral("سوابق ذخیره‌شده"),
                                m_recordsCard));
    m_failure = new ReadFailurePanel(m_recordsCard);
    // The state reports read failures through this panel. Its failingChanged signal rebuilds the
    // lines, so the empty text hides or shows along with the failure.
    m_state->setRecordsFailurePanel(m_failure);
    connect(m_failure, &ReadFailurePanel::failingChanged, this, [this] {
        if (m_state)
            rebuildLines();
    });
    body->addWidget(m_failure);
    m_list = new QWidget(m_recordsCard);
    m_listBox = new QVBoxLayout(m_list);
    m_listBox->setContentsMargins(0, 0, 0, 0);
    m_listBox->setSpacing(8);
    body->addWidget(m_list);
}

QList<RecordLine *> RecordsSection::lines() const
{
    QList<RecordLine *> out;
    for (int i = 0; i < m_listBox->count(); ++i)
        if (auto *line = qobject_cast<RecordLine *>(m_listBox->itemAt(i)->widget()))
            out << line;
    return out;
}

void RecordsSection::refresh()
{
    if (!m_state)
        return;
    // Whether a record is being edited sets the editing badge, the save text and whether "new
    // record" shows.
    const bool editing = m_state->editingId().has_value();
    m_editingBadge->setVisible(editing);
    m_save->setText(editing ? QStringLiteral("ذخیره تغییرات") : QStringLiteral("ذخیره"));
    m_new->setVisible(editing);
    const bool printing = m_state->printing();
    m_printBusy->setBusy(printing);
    // For example, a save that changes the rows rebuilds the lines, while a change of printing
    // alone only re-enables or disables print on the existing lines.
    if (!m_built || m_shownRows != m_state->records() || m_shownEditing != m_state->editingId())
        rebuildLines();
    for (RecordLine *line : lines())
        line->setPrintEnabled(!printing);
}

void RecordsSection::rebuildLines()
{
    // What the list is built from is stored first, so that refresh's comparison matches what is
    // shown.
    m_built = true;
    m_shownRows = m_state->records();
    m_shownEditing = m_state->editingId();
    clearLayoutLater(m_listBox);
    // m_empty is reset along with the cleared layout, so emptyText() does not return the old
    // label.
    m_empty = nullptr;
    // A list that could not be read is not told as empty.
    if (m_shownRows.empty() && m_failure->failing())
        return;
    if (m_shownRows.empty()) {
        m_empty = plainTextLabel(QStringLiteral("سابقه‌ای ثبت نشده."), TextStyle::bodySmall, m_list);
        m_empty->setObjectName(QStringLiteral("noRecordsText"));
        m_listBox->addWidget(m_empty);
        return;
    }
    for (const sqlite::Row &row : m_shownRows) {
        // A line is highlighted when its id, read as a 64-bit integer, equals the edited id.
        const bool highlighted = m_shownEditing && row.value(QStringLiteral("id")).toLongLong() == *m_shownEditing;
        m_listBox->addWidget(new RecordLine(m_state, row, highlighted, m_list));
    }
}

void RecordsSection::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Line icons are tinted when a line is built, so a palette change requests a rebuild. The
    // request is made only after the first build and while the state exists.
    if (event->type() == QEvent::PaletteChange && m_built && m_state)
        m_retintLines.request();
}

} // namespace qc
