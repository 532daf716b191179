// A print service for tests: records each job instead of opening the print dialog, and can be
// told to fail. Installs itself for its lifetime.
#pragma once

#include "core/pdf/print_service.h"

#include <QList>
#include <QString>

#include <functional>

namespace qc::test {

class FakePrintService : public PrintService {
public:
    struct Job {
        QByteArray pdf;
        QString name;
    };

    FakePrintService() { PrintService::setForTesting(this); }
    ~FakePrintService() override { PrintService::setForTesting(nullptr); }

    QCoro::Task<> printPdf(QByteArray pdf, QString jobName) override
    {
        if (!failure.isEmpty())
            throw PrintError(failure);
        jobs.append(Job{pdf, jobName});
        if (onJob)
            onJob(jobs.last());
        co_return;
    }

    QList<Job> jobs;
    QString failure;                       // when set, every job fails with this text
    std::function<void(const Job &)> onJob;  // called after a job is recorded
};

} // namespace qc::test
