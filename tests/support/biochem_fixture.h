// Widget tests of the biochemistry screens: a registry over a temporary database, a signed-in
// user, and a material with a lot and an analyte made through the repository.
#pragma once

#include "core/widgets/app_card.h"
#include "features/auth/session_controller.h"
#include "features/auth/user_repository.h"
#include "features/biochemistry/biochem_page.h"
#include "features/controls/controls_repository.h"
#include "support/ui_fixture.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <QWidget>

namespace qc::test {

class BiochemFixture : public UiFixture {
public:
    BiochemFixture() : repo(registry.get<ControlsRepository>()) {}

    // Signs in the seeded administrator ("مدیر سیستم").
    void signInAdmin() { ASSERT_TRUE(runSync(registry.get<SessionController>().login("admin", "admin-test-pw"))); }
    // Makes an account and signs it in.
    void signIn(const QString &username, const QString &fullName, const QString &role)
    {
        runSync(registry.get<UserRepository>().create(fullName, "pw-12345", role, username));
        ASSERT_TRUE(runSync(registry.get<SessionController>().login(username, "pw-12345")));
    }

    qint64 makeMaterial(const QString &name = "Control N")
    {
        return runSync(repo.createMaterial(name, QString("Maker A"), QString("Normal")));
    }
    ControlLot makeLot(qint64 materialId, const QString &number = "L-100")
    {
        const qint64 id = runSync(repo.createLot(materialId, number, qint64(1700000000000)));
        return *runSync(repo.lotById(id));
    }
    Analyte makeAnalyte(qint64 materialId, const QString &name = "Glu", std::optional<double> cv = 5.0)
    {
        const qint64 id = runSync(repo.createAnalyte(materialId, name, cv));
        for (const Analyte &a : runSync(repo.analytes(materialId)))
            if (a.id == id)
                return a;
        return {};
    }
    // Mean 100, SD 2: 104.5 is a 1:2s warning, 107 a 1:3s reject.
    void manualProfile(const ControlLot &lot, const Analyte &analyte)
    {
        runSync(repo.upsertProfile(lot.id, analyte.id, 100.0, 2.0, 2.0, 100.0, true, 0));
    }

    ControlsRepository &repo;
};

// Shows the page at 1300x900 and opens the material's card, waiting until its lot and analyte are
// shown; a failure says which step did not come.
inline ::testing::AssertionResult openMaterialOn(BiochemPage &page, qint64 materialId)
{
    page.resize(1300, 900);
    page.show();
    if (!waitUntil([&] { return !page.state().loading; }))
        return ::testing::AssertionFailure() << "the page did not load";
    auto *card = page.findChild<AppCard *>(QStringLiteral("material-") + QString::number(materialId));
    if (!card)
        return ::testing::AssertionFailure() << "no card for material " << materialId;
    QTest::mouseClick(card, Qt::LeftButton);
    if (!waitUntil([&] { return page.state().lot && page.state().analyte && page.detail(); }))
        return ::testing::AssertionFailure() << "the material's lot and analyte were not shown";
    return ::testing::AssertionSuccess();
}

// The first visible dialog of type D under parent, waiting for it to open.
template <typename D = QDialog>
D *openDialog(QWidget *parent, const QString &objectName = {}, int timeoutMs = 5000)
{
    D *found = nullptr;
    waitUntil(
        [&] {
            for (D *d : parent->findChildren<D *>())
                if (d->isVisible() && (objectName.isEmpty() || d->objectName() == objectName)) {
                    found = d;
                    return true;
                }
            return false;
        },
        timeoutMs);
    return found;
}

// Presses a dialog's button by its text.
inline bool pressButton(QWidget *dialog, const QString &text)
{
    for (QPushButton *b : dialog->findChildren<QPushButton *>())
        if (b->text() == text && b->isVisible() && b->isEnabled()) {
            b->click();
            return true;
        }
    return false;
}

} // namespace qc::test
