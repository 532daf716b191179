// Sets the process time zone for the lifetime of a scope and puts the old one back, and the
// zones tests use.
#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <ctime>

namespace qc::test {

class TimeZoneScope {
public:
    explicit TimeZoneScope(const char *tz) : m_had(qEnvironmentVariableIsSet("TZ")), m_old(qgetenv("TZ"))
    {
        qputenv("TZ", tz);
        tzset();
    }
    ~TimeZoneScope()
    {
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }
    TimeZoneScope(const TimeZoneScope &) = delete;
    TimeZoneScope &operator=(const TimeZoneScope &) = delete;

private:
    bool m_had;
    QByteArray m_old;
};

inline constexpr const char *kTehran = "<+0330>-3:30"; // UTC+3:30 all year
inline constexpr const char *kUtc = "UTC0";

} // namespace qc::test
