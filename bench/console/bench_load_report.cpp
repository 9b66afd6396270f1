// LoadReport of a large template against the same bytes written as a blob straight through
// the data layer's blob stream and statement, on a private server that this program starts
// and stops.
//
//   bench_load_report [MiB [repetitions]]     (default 50 MiB, 5 repetitions)
//
// Prints the median time of each, their ratio, and how far the process's peak resident
// memory rose during one LoadReport for the full size and for a tenth of it.

#include "console/core/ReportLoader.h"
#include "data/DataModule.h"
#include "data/client/BlobStream.h"
#include "data/client/ParameterBuffers.h"
#include "data/client/Statement.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

const QByteArray kPassword = "plumdrake";

class SilentBoxes : public app::MessageBoxes {
public:
    bool confirm(const QString&) override { return true; }
    void information(const QString&) override {}
    void plain(const QString& text) override { std::fprintf(stderr, "box: %s\n", qPrintable(text)); }
};

struct Window : fb::MainWindowLink {
    bool connected = false;
    bool connected2DB() const override { return connected; }
    void setConnected2DB(bool value) override { connected = value; }
    QString caption() const override { return {}; }
    void setCaption(const QString&) override {}
    void setStatusText(int, const QString&) override {}
};

QByteArray dpb(bool create) {
    QStringList params{QStringLiteral("user_name=SYSDBA"),
                       QStringLiteral("password=") + QLatin1String(kPassword),
                       QStringLiteral("lc_ctype=WIN1251")};
    if (create)
        params << QStringLiteral("set_db_charset=WIN1251");
    return fb::databaseParameterBuffer(params);
}

const fb::TextCodec& codec() {
    static const fb::TextCodec instance(QStringLiteral("WIN1251"));
    return instance;
}

void execAll(fb::Attachment& att, const std::vector<const char*>& statements) {
    for (const char* sql : statements) {
        fb::Transaction tra(att, fb::transactionParameterBuffer(fb::readCommittedParams()));
        fb::Statement(tra, QString::fromLatin1(sql)).execute(tra);
        tra.commit();
    }
}

// The reference: read the file in 1 MiB pieces, put them into a new blob in the largest
// segments the client library takes, store the blob in the row, commit retaining; through the
// thinnest classes of the data layer. The blob's id is bound as a dataset binds it: as a value
// of the column `descr` (REPORTS.DESCR as a select describes it).
void directLoad(fb::Transaction& tra, const fb::ColumnInfo& descr, const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot open %s", qPrintable(path));
    std::vector<char> buffer(1 << 20);
    fb::BlobId id{};
    {
        fb::BlobWriteStream blob(tra, [&](const fb::BlobId& written) { id = written; });
        for (qint64 got; (got = file.read(buffer.data(), static_cast<qint64>(buffer.size()))) > 0;)
            blob.write(buffer.data(), got);
        blob.close();
    }
    fb::Statement update(tra, QStringLiteral("update REPORTS set DESCR = ? where ID = 'INVOICE'"));
    update.setParameter(QStringLiteral("1"),
                        fb::ParamValue::raw(fb::FieldValue(&descr, reinterpret_cast<const char*>(id.data()),
                                                           static_cast<int>(id.size()), &codec())));
    update.execute(tra);
    tra.commitRetaining();
}

// The reference for the backup: read the stored blob back in the largest segments.
qint64 directRead(fb::Transaction& tra) {
    fb::Statement select(tra, QStringLiteral("select DESCR from REPORTS where ID = 'INVOICE'"));
    select.execute(tra);
    select.fetch();
    const fb::FieldValue value = select.column(0);
    fb::BlobReadStream blob(tra, value.blobId(), value.isNull());
    std::vector<char> buffer(65535);
    qint64 total = 0;
    for (qint64 got; (got = blob.read(buffer.data(), static_cast<qint64>(buffer.size()))) > 0;)
        total += got;
    return total;
}

long statusKb(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0)
            return std::stol(line.substr(key.size()));
    return -1;
}

// Resets the peak resident size to the current one (Linux 4.0 and later).
bool resetPeak() {
    std::ofstream out("/proc/self/clear_refs");
    out << "5";
    return static_cast<bool>(out);
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

void writeTemplate(const QString& path, qint64 size) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    quint32 x = 2463534242u;
    for (qint64 done = 0; done < size; done += chunk.size()) {
        for (char& c : chunk) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            c = static_cast<char>(x);
        }
        file.write(chunk.constData(), std::min<qint64>(chunk.size(), size - done));
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const qint64 mib = argc > 1 ? std::atoll(argv[1]) : 50;
    const int repetitions = argc > 2 ? std::atoi(argv[2]) : 5;
    const qint64 size = mib * 1024 * 1024;

    QTemporaryDir scratch;
    const QString root = scratch.filePath(QStringLiteral("server"));
    QProcess start;
    start.start(QStringLiteral(FB_SERVER_SCRIPT), {QStringLiteral("start"), root, QStringLiteral("auto")});
    if (!start.waitForFinished(60000) || start.exitCode() != 0)
        qFatal("server did not start: %s", start.readAllStandardError().constData());
    const QString port = QString::fromLatin1(start.readAllStandardOutput()).trimmed();
    struct Stop {
        QString root;
        ~Stop() { QProcess::execute(QStringLiteral(FB_SERVER_SCRIPT), {QStringLiteral("stop"), root}); }
    } stop{root};

    const QString dbName =
        QStringLiteral("127.0.0.1/%1:%2").arg(port, scratch.filePath(QStringLiteral("bench.fdb")));
    {
        fb::Attachment att(dbName, dpb(true), codec(), fb::Attachment::Mode::Create);
        execAll(att, {"create table REPORTS (ID varchar(31) not null primary key, DESCR blob sub_type 0)",
                      "insert into REPORTS values ('INVOICE', 'old')"});
    }

    const QString folder = scratch.filePath(QStringLiteral("work"));
    QDir().mkpath(folder);
    const QString templatePath = folder + QStringLiteral("/INVOICE.fr3");

    Window window;
    fb::ConnectionSettings settings;
    settings.arguments = {dbName};
    settings.currentFolder = folder;
    settings.password = QString::fromLatin1(kPassword);
    fb::TDM dm(fb::DataModuleNeeds{.logEmptiedOnConnect = true}, window, settings);
    dm.IBD.Open();
    if (!dm.IBT.Active())
        dm.IBT.StartTransaction();
    SilentBoxes boxes;
    console::ReportLoader loader(dm, boxes, folder);

    fb::Attachment direct(dbName, dpb(false), codec());
    fb::Transaction directTra(direct, fb::transactionParameterBuffer(fb::readCommittedParams()));
    const fb::ColumnInfo descr =
        fb::Statement(directTra, QStringLiteral("select DESCR from REPORTS")).columnInfo(0);
    // Each LoadReport replaces a small stored template, as in use: the time is then that of
    // the replacement, not of a 50 MiB backup.
    auto resetStored = [&] {
        execAll(direct, {"update REPORTS set DESCR = 'old' where ID = 'INVOICE'"});
        QDir(folder + QStringLiteral("/Backup")).removeRecursively();
    };

    auto peakRiseKb = [&](qint64 bytes) {
        writeTemplate(templatePath, bytes);
        resetStored();
        const long before = statusKb("VmRSS");
        const bool reset = resetPeak();
        loader.LoadReport(QStringLiteral("INVOICE"));
        return reset ? statusKb("VmHWM") - before : -1;
    };
    const long smallRise = peakRiseKb(size / 10);
    const long fullRise = peakRiseKb(size);

    writeTemplate(templatePath, size);
    std::vector<double> loadMs, directMs;
    QElapsedTimer timer;
    for (int i = 0; i < repetitions; ++i) {
        resetStored();
        timer.start();
        loader.LoadReport(QStringLiteral("INVOICE"));
        loadMs.push_back(timer.nsecsElapsed() / 1e6);

        resetStored();
        timer.start();
        directLoad(directTra, descr, templatePath);
        directMs.push_back(timer.nsecsElapsed() / 1e6);
    }
    // LoadReport of the same template over a stored one of the same size: with its backup.
    std::vector<double> withBackupMs;
    for (int i = 0; i < repetitions; ++i) {
        QDir(folder + QStringLiteral("/Backup")).removeRecursively();
        timer.start();
        loader.LoadReport(QStringLiteral("INVOICE"));
        withBackupMs.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::vector<double> readMs;
    for (int i = 0; i < repetitions; ++i) {
        timer.start();
        if (directRead(directTra) != size)
            qFatal("stored template has the wrong size");
        readMs.push_back(timer.nsecsElapsed() / 1e6);
    }
    directTra.commit();

    const double load = median(loadMs), reference = median(directMs);
    std::printf("template size                      %lld MiB, %d repetitions, medians\n",
                static_cast<long long>(mib), repetitions);
    std::printf("LoadReport (small stored template) %9.1f ms\n", load);
    std::printf("file read + blob write, direct     %9.1f ms\n", reference);
    std::printf("ratio                              %9.3f   (goal <= 1.2)\n", load / reference);
    std::printf("LoadReport incl. %lld MiB backup    %9.1f ms\n", static_cast<long long>(mib),
                median(withBackupMs));
    std::printf("blob read back, direct             %9.1f ms\n", median(readMs));
    std::printf("peak RSS rise, %4lld MiB template   %9ld KiB\n", static_cast<long long>(mib / 10),
                smallRise);
    std::printf("peak RSS rise, %4lld MiB template   %9ld KiB\n", static_cast<long long>(mib), fullRise);
    return 0;
}
