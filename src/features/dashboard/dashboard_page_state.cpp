/*
 * Holds the results of one dashboard load and the static rules that turn them into screen text.
 * load() awaits the three repository reads one after another and checks after each that the object
 * still exists. Only after all three does it store the results, clear loading and emit changed,
 * which DashboardPage connects to redraw. The remaining functions are static and work only from
 * their arguments: the card list, the column count, the greeting, the date line and the violation
 * line.
 */
#include "features/dashboard/dashboard_page_state.h"

#include "core/constants/westgard_rules.h"
#include "core/registry/app_registry.h"
#include "core/theme/app_theme.h"
#include "core/utils/jalali_utils.h"
#include "core/utils/text.h"
#include "features/auth/user.h"

#include <QPointer>

namespace qc {

DashboardPageState::DashboardPageState(QObject *parent) : QObject(parent) {}

DashboardRepository &DashboardPageState::repo()
{
    // The repository is looked up on first use, so building the state needs no registry;
    // AppRegistry::current() is reached only when load runs.
    if (!m_repo)
        m_repo = &AppRegistry::current().get<DashboardRepository>();
    return *m_repo;
}

QCoro::Task<> DashboardPageState::load()
{
    // The QPointer becomes null if the state is destroyed during an await, so it is checked after
    // each resume.
    QPointer<DashboardPageState> self(this);
    DashboardRepository &r = repo();
    // The reads run one at a time; each starts only after the previous one has returned.
    QCoro::Task<DashboardStats> countsRead = r.load();
    DashboardStats counts = co_await std::move(countsRead);
    // A page closed meanwhile reads no further.
    if (!self)
        co_return;
    QCoro::Task<sqlite::Rows> recentRead = r.recentViolations();
    sqlite::Rows rows = co_await std::move(recentRead);
    if (!self)
        co_return;
    QCoro::Task<std::vector<TrendItem>> trendRead = r.monthlyCvTrend();
    std::vector<TrendItem> months = co_await std::move(trendRead);
    if (!self)
        co_return;
    stats = counts;
    recent = std::move(rows);
    trend = std::move(months);
    // Nothing here sets loading back to true, so later refreshes keep the body visible while they
    // read.
    loading = false;
    emit changed();
}

QString DashboardPageState::notReadText()
{
    return QStringLiteral("آمار داشبورد خوانده نشد");
}

std::vector<CardData> DashboardPageState::cards(const DashboardStats &s)
{
    // Counts are plain decimal text with no grouping.
    auto n = [](qint64 v) { return QString::number(v); };
    return {
        {QStringLiteral("تست\u200cهای امروز"), n(s.testsToday), QStringLiteral("today"), colors::primary},
        {QStringLiteral("کنترل\u200cهای معتبر امروز"), n(s.validToday), QStringLiteral("check_circle"), colors::success},
        {QStringLiteral("هشدارها (این ماه)"), n(s.warningsThisMonth), QStringLiteral("warning_amber"), colors::warning},
        {QStringLiteral("ردها (این ماه)"), n(s.rejectsThisMonth), QStringLiteral("cancel"), colors::error},
        {QStringLiteral("لات\u200cهای فعال"), n(s.activeLots), QStringLiteral("inventory_2"), colors::info},
        {QStringLiteral("در آستانه انقضا"), n(s.expiringLots), QStringLiteral("event_busy"), colors::warning},
        {QStringLiteral("تست\u200cهای خارج از کنترل"), n(s.outOfControlAnalytes), QStringLiteral("trending_down"),
         colors::error},
        {QStringLiteral("سرم\u200cهای کنترل"), n(s.materials), QStringLiteral("science"), QColor(0x14, 0xB8, 0xA6)},
    };
}

int DashboardPageState::columnsFor(int width)
{
    // Each bound is exclusive, e.g. a width of 1100 gives 3 columns and 1101 gives 4.
    if (width > 1100)
        return 4;
    if (width > 720)
        return 3;
    if (width > 460)
        return 2;
    return 1;
}

QString DashboardPageState::greeting(const std::optional<User> &user)
{
    // The name is isolated: a Latin one cut with "…" keeps the "…" at its own end.
    return QStringLiteral("سلام، ") + (user ? nameSpan(user->fullName) : QString()) + QStringLiteral(" 👋");
}

QString DashboardPageState::dateLine(qint64 now)
{
    return joinedParts({JalaliUtils::weekDay(now), JalaliUtils::formatDate(now), QStringLiteral("داشبورد کنترل کیفیت")});
}

QString DashboardPageState::violationText(const sqlite::Row &row)
{
    // Both names and the rule label are wrapped in their own direction spans before joining, so
    // Latin text keeps its order inside the right-to-left line.
    return rtlLine(joinedParts({nameSpan(row.value(QStringLiteral("material")).toString()) + QStringLiteral(" - ") +
                                    nameSpan(row.value(QStringLiteral("analyte")).toString()),
                                QStringLiteral("قانون ") + ltrSpan(westgardRuleLabel(row.value(QStringLiteral("rule")).toString()))},
                               kBarSeparator));
}

} // namespace qc
