// Shared pieces of the hematology screen tests: a registry over a temporary database with a
// fixed clock, a window to show a tab in, and readers of what a tab shows.
#pragma once

#include "core/utils/clock.h"
#include "core/utils/text.h"
#include "core/widgets/snack_bar.h"
#include "core/widgets/status_badge.h"
#include "core/widgets/text_field.h"
#include "features/hematology/hematology_repository.h"
#include "features/hematology/worksheet_tab.h"
#include "support/time_zone.h"
#include "support/ui_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace qc::test {

// Without the direction marks that keep numbers in order inside right-to-left lines.
inline QString plainText(const QString &text)
{
    return withoutDirectionMarks(text);
}

class HemaUiTest : public ::testing::Test {
protected:
    HemaUiTest() : zone(kUtc)
    {
        clock::setNowForTesting(now);
        window.resize(1000, 800);
        new QVBoxLayout(&window);
        window.show();
    }
    ~HemaUiTest() override { clock::setNowForTesting(std::nullopt); }

    // Shows the tab in the window and waits for its first history.
    template <typename Tab>
    Tab *place(Tab *tab)
    {
        window.layout()->addWidget(tab);
        EXPECT_TRUE(waitUntil([&] { return tab->historyLoaded(); }));
        return tab;
    }

    static void type(TextField *f, const QString &text)
    {
        f->edit()->setFocus();
        // keyClicks knows ASCII only: other characters go as key events carrying their text.
        for (const QChar c : text) {
            if (c.unicode() < 0x80)
                QTest::keyClick(f->edit(), char(c.unicode()));
            else
                QTest::sendKeyEvent(QTest::Click, f->edit(), Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
    static void retype(TextField *f, const QString &text)
    {
        f->edit()->selectAll();
        QTest::keyClick(f->edit(), Qt::Key_Delete);
        type(f, text);
    }
    static std::size_t param(const char *name)
    {
        for (std::size_t i = 0; i < cbcParams.size(); ++i) {
            if (cbcParams[i].name == QLatin1String(name))
                return i;
        }
        ADD_FAILURE() << "no parameter " << name;
        return 0;
    }
    static TextField *field(WorksheetTab *tab, const char *name, int side) { return tab->field(param(name), side); }

    // The result line of a parameter: item texts and badge labels in order; empty when hidden.
    static QStringList line(WorksheetTab *tab, const char *name)
    {
        QStringList out;
        QWidget *l = tab->resultLine(param(name));
        if (l->isHidden())
            return out;
        for (int i = 0; i < l->layout()->count(); ++i) {
            QWidget *w = l->layout()->itemAt(i)->widget();
            if (auto *label = qobject_cast<QLabel *>(w))
                out << plainText(label->text());
            else if (auto *badge = qobject_cast<StatusBadge *>(w))
                out << plainText(badge->label());
        }
        return out;
    }

    // Clicks save and waits for the save to end.
    void clickSave(WorksheetTab *tab)
    {
        QTest::mouseClick(tab->saveButton(), Qt::LeftButton);
        EXPECT_TRUE(waitUntil([&] { return !tab->isBusy(); }));
    }

    QString snack() const
    {
        SnackBar *bar = SnackBar::current(const_cast<QWidget *>(&window));
        return bar ? bar->message() : QString();
    }

    std::vector<HemaWorksheetRow> rows(const QString &type)
    {
        return runSync(ui.registry.get<HematologyRepository>().worksheetHistory(type));
    }
    std::optional<QString> setting(const QString &key) { return runSync(ui.db().getSetting(key)); }

    // 20 March 2024 09:05 UTC: 1 Farvardin 1403.
    qint64 now = 1'710'925'500'000;
    TimeZoneScope zone;
    UiFixture ui;
    QWidget window;
};

} // namespace qc::test
