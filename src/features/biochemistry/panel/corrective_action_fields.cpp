/*
 * Builds a checklist of suggested actions over a free-text area, both bound to state the caller
 * owns. A toggle edits the caller's set through the Redraw callback when one is given, so the
 * owner can redraw whatever else shows the ticks. Each text edit is written straight into *text.
 * refresh() works the other way: it pulls the caller's set and text back into the widgets with
 * signals blocked, so nothing is written back.
 */
#include "features/biochemistry/panel/corrective_action_fields.h"

#include "core/widgets/text_area.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QVBoxLayout>

namespace qc {

CorrectiveActionFields::CorrectiveActionFields(QStringList suggestions, QSet<QString> *ticked, QString *text,
                                               Redraw redraw, QWidget *parent)
    : QWidget(parent), m_suggestions(std::move(suggestions)), m_ticked(ticked), m_textValue(text),
      m_redraw(std::move(redraw))
{
    setObjectName(QStringLiteral("correctiveActionFields"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    // The heading and boxes exist only when there are suggestions; with none, m_boxes stays empty
    // and refresh() updates only the text.
    if (!m_suggestions.isEmpty()) {
        auto *heading = new QLabel(QStringLiteral("چک\u200cلیست اقدامات پیشنهادی:"), this);
        heading->setObjectName(QStringLiteral("checklistHeading"));
        QFont f = heading->font();
        f.setWeight(QFont::DemiBold);
        heading->setFont(f);
        col->addWidget(heading);
        for (const QString &s : m_suggestions) {
            auto *box = new QCheckBox(s, this);
            box->setObjectName(QStringLiteral("suggestion"));
            box->setChecked(m_ticked->contains(s));
            styleBox(box);
            connect(box, &QCheckBox::toggled, this, [this, box, s](bool on) {
                auto change = [this, s, on] {
                    if (on)
                        m_ticked->insert(s);
                    else
                        m_ticked->remove(s);
                };
                if (m_redraw)
                    m_redraw(change);
                else
                    change();
                // Restyled after the change so the strike-out and colour follow the box's new
                // state.
                styleBox(box);
            });
            m_boxes << box;
            col->addWidget(box);
        }
    }
    auto *label = new QLabel(QStringLiteral("شرح اقدام اصلاحی (متن آزاد)"), this);
    label->setObjectName(QStringLiteral("fieldLabel"));
    col->addWidget(label);
    m_text = new TextArea(this);
    m_text->setStartIcon(QStringLiteral("edit_note"));
    m_text->setObjectName(QStringLiteral("actionText"));
    m_text->setHint(QStringLiteral("مثلاً: کالیبراسیون مجدد و تکرار کنترل؛ نتیجه\u200cی تکرار قابل قبول بود"));
    m_text->setPlainText(*m_textValue);
    m_text->setLines(2, 5);
    // Every keystroke overwrites the caller's string, so it always holds the current text without
    // a read-back.
    connect(m_text, &QTextEdit::textChanged, this, [this] { *m_textValue = m_text->toPlainText(); });
    col->addWidget(m_text);
}

void CorrectiveActionFields::styleBox(QCheckBox *box)
{
    QFont f = box->font();
    f.setStrikeOut(box->isChecked());
    box->setFont(f);
    QPalette p = box->palette();
    // An unticked box takes this widget's own text colour back, so unticking undoes the greying.
    p.setColor(QPalette::WindowText, box->isChecked() ? QColor(0x64, 0x74, 0x8B) : palette().color(QPalette::WindowText));
    box->setPalette(p);
}

void CorrectiveActionFields::refresh()
{
    for (QCheckBox *box : m_boxes) {
        // Blocked so setChecked does not emit toggled, which would write the same tick back and
        // run the redraw again.
        const QSignalBlocker block(box);
        box->setChecked(m_ticked->contains(box->text()));
        styleBox(box);
    }
    // Compared first because setPlainText moves the cursor and clears the undo history; equal text
    // is left alone.
    if (m_text->toPlainText() != *m_textValue) {
        const QSignalBlocker block(m_text);
        m_text->setPlainText(*m_textValue);
    }
}

CorrectiveActionFields *correctiveActionFields(QSet<QString> *ticked, QString *text, const QStringList &suggestions,
                                               CorrectiveActionFields::Redraw redraw, QWidget *parent)
{
    return new CorrectiveActionFields(suggestions, ticked, text, std::move(redraw), parent);
}

} // namespace qc
