// The saved-record tests: a small tool of one field that takes on the saved-record behaviour,
// the replaced services (PDF builder, delete question, snack bar) and a way to hold the
// database worker so that a flow waits at its first database step.
#pragma once

#include "core/utils/clock.h"
#include "features/auth/session_controller.h"
#include "features/auth/user_repository.h"
#include "features/validation/records/records_section.h"
#include "features/validation/records/savable_tool_state.h"
#include "features/validation/records/validation_repository.h"
#include "support/fake_print_service.h"
#include "support/ui_fixture.h"

#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>

#include <future>

namespace qc::test {

// One field "value"; no report while it is empty; "bad" is a rejected result.
class TestTool : public QWidget, public SavableToolHooks {
public:
    // titleField is what showTitleField returns. The field is added to the column before the
    // section, so the section sits below it.
    explicit TestTool(bool titleField = true) : m_titleField(titleField)
    {
        setLayoutDirection(Qt::RightToLeft);
        auto *column = new QVBoxLayout(this);
        value = new QLineEdit(this);
        value->setObjectName("value");
        column->addWidget(value);
        // The state takes this tool both as its hooks and as its parent; the section works on that
        // state.
        state = new SavableToolState(*this, this);
        section = new RecordsSection(state, this);
        column->addWidget(section);
    }

    // Matches the default tool that the fixture's rows() query reads.
    QString toolKey() const override { return QStringLiteral("linearity"); }
    QString toolTitle() const override { return QStringLiteral("خطی‌بودن (Linearity) — بیوشیمی"); }
    bool showTitleField() const override { return m_titleField; }
    std::optional<ToolReport> buildReport() const override
    {
        // Empty or blank text gives no report; the text "bad" gives a report that is not accepted.
        if (value->text().trimmed().isEmpty())
            return std::nullopt;
        ToolReport r;
        r.title = toolTitle();
        r.headline = QStringLiteral("v=") + value->text();
        r.accepted = value->text() != QLatin1String("bad");
        r.params = {{QStringLiteral("مقدار"), value->text()}};
        return r;
    }
    // The payload is a JSON object with one key. applyPayload reads it back and uses an empty
    // string when the key is missing.
    OrderedJson payload() const override { return OrderedJson{{"value", value->text().toStdString()}}; }
    void applyPayload(const OrderedJson &payload) override
    {
        value->setText(QString::fromStdString(payload.value("value", std::string())));
    }
    void clearInputs() override { value->clear(); }
    // Counts calls so tests can check that the hook runs on save.
    void beforeSave() override { ++beforeSaveCalls; }

    QLineEdit *value = nullptr;
    SavableToolState *state = nullptr;
    RecordsSection *section = nullptr;
    int beforeSaveCalls = 0;

private:
    bool m_titleField;
};

// The replaced services, installed for the fixture's lifetime.
class FakeRecordServices {
public:
    struct PdfCall {
        ToolReport report;
        std::optional<QString> createdBy;
        std::optional<qint64> createdAt;
        QString labName;
        QString recordTitle;
    };
    struct Snack {
        QString message;
        std::optional<QColor> color;
    };

    FakeRecordServices()
    {
        // Each call is recorded before any failure is thrown, so failed builds also appear in
        // pdfCalls. A non-empty pdfFailure makes the build throw with that message.
        m_services.buildPdf = [this](ToolReport report, std::optional<QString> createdBy, std::optional<qint64> createdAt,
                                     QString labName, QString recordTitle) -> QCoro::Task<QByteArray> {
            pdfCalls.push_back(PdfCall{report, createdBy, createdAt, labName, recordTitle});
            if (!pdfFailure.isEmpty())
                throw std::runtime_error(pdfFailure.toStdString());
            co_return QByteArray("%PDF-fake");
        };
        // Records the title and text, then returns answer; set answer to false or nullopt to
        // change the outcome.
        m_services.confirm = [this](QWidget *, QString title, QString text) -> QCoro::Task<std::optional<bool>> {
            questions.push_back({title, text});
            co_return answer;
        };
        m_services.snack = [this](QWidget *, QString message, std::optional<QColor> color) {
            snacks.push_back(Snack{message, color});
        };
        // Installs a pointer to m_services, so this object must outlive every flow that uses it;
        // the destructor removes the pointer.
        SavableToolState::setServicesForTesting(&m_services);
    }
    ~FakeRecordServices() { SavableToolState::setServicesForTesting(nullptr); }

    // The delete question then opens the program's own dialog.
    void useRealConfirm() { m_services.confirm = nullptr; }

    // Returns an empty QString when no snack has been shown.
    QString lastSnack() const { return snacks.empty() ? QString() : snacks.back().message; }

    std::vector<PdfCall> pdfCalls;
    QString pdfFailure;
    std::vector<std::pair<QString, QString>> questions;
    std::optional<bool> answer = true;
    std::vector<Snack> snacks;

private:
    SavableToolServices m_services;
};

// Keeps the database worker busy until released, so every later job waits.
class WorkerHold {
public:
    explicit WorkerHold(AppDatabase &db)
    {
        // The job holds its own copy of the shared future, so the worker blocks on the gate until
        // release sets the promise.
        std::shared_future<void> gate = m_gate.get_future().share();
        (void)db.run([gate](sqlite::Connection &) { gate.wait(); });
    }
    // Releasing in the destructor keeps the worker from staying blocked after a test.
    ~WorkerHold() { release(); }
    void release()
    {
        // The flag makes release safe to call twice; a second set_value on the promise would throw
        // std::future_error.
        if (!m_released) {
            m_released = true;
            m_gate.set_value();
        }
    }

private:
    std::promise<void> m_gate;
    bool m_released = false;
};

// 20 March 2024 09:05 in Tehran (1 Farvardin 1403).
constexpr qint64 kNowruz0905 = 1710912900000;

class RecordsFixture : public UiFixture {
public:
    // repo is taken from the registry. The clock is pinned to kNowruz0905 for the fixture's
    // lifetime and unpinned in the destructor.
    RecordsFixture() : repo(registry.get<ValidationRepository>())
    {
        clock::setNowForTesting(kNowruz0905);
    }
    ~RecordsFixture() { clock::setNowForTesting(std::nullopt); }

    void signInAdmin() { runSync(registry.get<SessionController>().login("admin", "admin-test-pw")); }
    void signIn(const QString &username, const QString &fullName)
    {
        // Creates an operator with the given names, ends the current session, then logs in as the
        // new user.
        runSync(registry.get<UserRepository>().create(fullName, "pw-12345", "operator", username));
        registry.get<SessionController>().logout();
        runSync(registry.get<SessionController>().login(username, "pw-12345"));
    }

    sqlite::Rows rows(const QString &tool = QStringLiteral("linearity"))
    {
        // Reads one tool's rows straight from the database, in id order, without going through the
        // repository.
        return database.sync([tool](sqlite::Connection &c) {
            return c.query(QStringLiteral("SELECT * FROM validation_records WHERE tool = ? ORDER BY id"), {tool});
        });
    }
    // A row stored as another copy of the program could have stored it.
    qint64 storeRaw(const QVariant &title, const QVariant &payload, const QVariant &summary, const QVariant &author,
                    qint64 createdAt)
    {
        // QVariant arguments allow null or unusual values in any column; returns the id of the new
        // row.
        return database.sync([=](sqlite::Connection &c) {
            c.execute(QStringLiteral("INSERT INTO validation_records(tool, title, payload, summary, created_by, created_at) "
                                     "VALUES('linearity', ?, ?, ?, ?, ?)"),
                      {title, payload, summary, author, createdAt});
            return c.lastInsertRowId();
        });
    }
    sqlite::Row rowById(TestTool &tool, qint64 id)
    {
        // Scans the tool's loaded records and returns an empty Row when none has that id.
        for (const sqlite::Row &row : tool.state->records())
            if (row.value("id").toLongLong() == id)
                return row;
        return {};
    }

    // Constructing this member installs the fake services for the fixture's lifetime.
    FakeRecordServices services;
    FakePrintService printer;
    ValidationRepository &repo;
};

} // namespace qc::test
