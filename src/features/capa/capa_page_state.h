// The state of the corrective-action screen: the open violations, the newest actions, and the
// closing of one violation with its cause, action and verifier.
#pragma once

#include "features/controls/controls_repository.h"

#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

namespace qc {

class CapaPageState : public QObject {
    Q_OBJECT
public:
    explicit CapaPageState(QObject *parent = nullptr);

    // The screen over which the dialog and snack bars open.
    QPointer<QWidget> view;

    ControlsRepository &repo();

    sqlite::Rows open;
    sqlite::Rows actions;
    bool loading = true;

    // Reads both lists and stores them together when the screen is still there.
    QCoro::Task<> load();
    // What a failed reading of the lists says.
    static QString notReadText();
    // The resolve dialog of one open violation; reloads after a recorded action, and also when
    // the violation turned out to be closed or replaced meanwhile (then with a notice).
    QCoro::Task<> resolve(sqlite::Row row);

    // ---- texts of the screen ----
    // "قانون 1:3s | <probable error> | لات <lot> | <date>"
    static QString violationDetail(const sqlite::Row &row);
    // "<material> - <analyte>" with "-" for a missing name, and " | قانون <rule>" when there is one.
    static QString actionTitle(const sqlite::Row &row);
    // "علت: … — اقدام: …" and " — تأیید: …" when a verifier is stored.
    static QString actionDetail(const sqlite::Row &row);
    static QString goneNotice();

Q_SIGNALS:
    void changed();

private:
    ControlsRepository *m_repo = nullptr;
};

} // namespace qc
