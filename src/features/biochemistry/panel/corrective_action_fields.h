// The corrective-action input shared by the confirmation dialog, the violations card and the
// corrective-action dialog of a result row: a checklist of the suggested actions and a free text.
#pragma once

#include "core/widgets/text_area.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QCheckBox;


namespace qc {

class CorrectiveActionFields : public QWidget {
    Q_OBJECT
public:
    // Runs a tick or untick (the given routine) and redraws whatever shows the ticks.
    using Redraw = std::function<void(const std::function<void()> &change)>;

    // ticked and text belong to the caller and must outlive this widget; the text field writes
    // every edit back into *text.
    CorrectiveActionFields(QStringList suggestions, QSet<QString> *ticked, QString *text, Redraw redraw,
                           QWidget *parent = nullptr);

    TextArea *textField() const { return m_text; }
    QList<QCheckBox *> checkBoxes() const { return m_boxes; }
    // Shows the ticks of the caller's set again (after it was cleared elsewhere).
    void refresh();

private:
    void styleBox(QCheckBox *box);
    QStringList m_suggestions;
    QSet<QString> *m_ticked;
    QString *m_textValue;
    Redraw m_redraw;
    QList<QCheckBox *> m_boxes;
    TextArea *m_text = nullptr;
};

// The elements of the corrective-action input for the given ticks, text and suggestions.
CorrectiveActionFields *correctiveActionFields(QSet<QString> *ticked, QString *text, const QStringList &suggestions,
                                               CorrectiveActionFields::Redraw redraw, QWidget *parent = nullptr);

} // namespace qc
