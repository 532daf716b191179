/*
 * Builds and shows a read-only dialog for one saved hematology sheet as a coroutine. Each
 * HemaSheetLine becomes a row holding the parameter name in a fixed 60-pixel column, its values
 * laid left to right, and a marker chosen from hasData, notValid and pass. A divider and the
 * analysis text follow the rows. The close button is the only way out: the coroutine resumes once
 * the form finishes and then schedules the dialog for deletion.
 */
#include "features/history/hema_sheet_dialog.h"

#include "core/constants/qc_verdict.h"
#include "core/theme/app_theme.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/form_dialog.h"
#include "core/widgets/widget_pieces.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace qc {

QCoro::Task<> showHemaSheetDialog(QWidget *parent, QString title, std::vector<HemaSheetLine> lines, QString analysis)
{
    // Held through QPointer because the dialog can be destroyed with its parent while the
    // coroutine waits; the pointer then reads null after the await.
    QPointer<FormDialog> dialog = new FormDialog(title, 460, QStringLiteral("بستن"), parent);
    dialog->setObjectName(QStringLiteral("hemaSheetDialog"));
    dialog->cancelButton()->hide();
    alignToStart(dialog->titleLabel()); // a Latin type name still stands at the start
    for (const HemaSheetLine &line : lines) {
        auto *row = new QWidget(dialog);
        row->setObjectName(QStringLiteral("hemaLine"));
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 2, 0, 2);
        h->setSpacing(8);
        auto *name = styledLabel(line.name, TextStyle::titleSmall, row);
        name->setFixedWidth(60);
        h->addWidget(name);
        auto *values = styledLabel(line.values, TextStyle::bodyMedium, row);
        values->setObjectName(QStringLiteral("hemaValues"));
        // The values run left to right, so a list of numbers keeps its order inside the
        // right-to-left dialog.
        values->setLayoutDirection(Qt::LeftToRight);
        values->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        h->addWidget(values, 1);
        // notValid counts only when the line has data: a line without data shows the no-data text,
        // whatever notValid or pass say.
        if (line.hasData && line.notValid) {
            auto *notValid = styledLabel(QcVerdictX::notValidLabel(), TextStyle::bodySmall, row);
            notValid->setObjectName(QStringLiteral("hemaNotValid"));
            notValid->setStyleSheet(QStringLiteral("color: %1;").arg(colors::warning.name()));
            h->addWidget(iconLabel(QStringLiteral("warning_amber"), colors::warning, 16, row));
            h->addWidget(notValid);
        } else if (line.hasData) {
            // A judged line gets a green check when it passed and a red cancel otherwise.
            h->addWidget(iconLabel(line.pass ? QStringLiteral("check_circle") : QStringLiteral("cancel"),
                                   line.pass ? colors::success : colors::error, 16, row));
        } else {
            auto *none = styledLabel(QStringLiteral("بدون داده"), TextStyle::bodySmall, row);
            none->setObjectName(QStringLiteral("hemaNoData"));
            h->addWidget(none);
        }
        dialog->body()->addWidget(row);
    }
    dialog->body()->addWidget(dividerLine(dialog));
    auto *advice = plainTextLabel(analysis, TextStyle::bodySmall, dialog, true);
    advice->setObjectName(QStringLiteral("hemaAnalysis"));
    dialog->body()->addWidget(advice);
    QCoro::Task<int> closing = openForm(dialog);
    co_await std::move(closing);
    // After the await the dialog may already be gone, so deleteLater is called only while the
    // pointer still holds it.
    if (dialog)
        dialog->deleteLater();
}

} // namespace qc
