/*
 * Keeps named numbers and strings in one INI file and, while a batch is open or after a failed
 * write, in a map in memory. Each public read or write builds a short-lived Session, which locks
 * the shared Store, opens the file, does its one job and on destruction closes the file, unlocks
 * and delivers a pending report. Reads look in the map first, then in the file. Writes go through
 * Sync, which pushes the waiting values out together with the new one. The Store carries over
 * between sessions what the file cannot: the waiting values, the batch count and which troubles
 * were already reported.
 */
#include "platform/registry/registry.h"

#include "platform/thread/realtime_guard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QString>
#include <QVariant>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>

namespace platform {

namespace {

// Numbers carry a marker so that they never read back as text (INI files
// keep no types of their own); text that starts like a marker is escaped.
const QString kNumberMarker = QStringLiteral("dword:");
const QString kTextMarker = QStringLiteral("sz:");

// A value of either kind.
struct StoredValue {
    // Chooses which of the two members below counts; the other stays at its default.
    bool isNumber = false;
    std::uint32_t number = 0;
    std::string text;
};

StoredValue Number(std::uint32_t number)
{
    return {true, number, {}};
}

StoredValue Text(std::string text)
{
    return {false, 0, std::move(text)};
}

struct Store {
    std::mutex mutex;
    std::string configRoot;
    std::function<void(const std::string&)> reporter;
    // Values whose write did not reach the file; newer than the file.
    std::map<std::string, StoredValue> unsaved;
    bool reportedUnreadable = false;
    bool reportedDamaged = false;
    bool reportedUnwritable = false;
    // Open batches; while any is, writes wait in unsaved.
    int batches = 0;
    long fileWrites = 0;
};

// Built on the first call, so other static initializers can use the store before this file's own
// globals are set up.
Store& TheStore()
{
    static Store store;
    return store;
}

// A folder set by the program wins over the environment. A relative or empty XDG_CONFIG_HOME is
// passed over, as the XDG rules ask. The caller holds the mutex, since configRoot is shared.
std::string ConfigRoot(const Store& store)
{
    if (!store.configRoot.empty())
        return store.configRoot;
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg != nullptr && xdg[0] == '/')
        return xdg;
    return QDir::homePath().toStdString() + "/.config";
}

std::string FilePath(const Store& store)
{
    return ConfigRoot(store) + "/Orvane/Tenvo.conf";
}

// 255 becomes "dword:000000ff". The text "dword:1" becomes "sz:dword:1", so Decode gives it back
// as text; text that itself starts with "sz:" gets a second marker for the same reason.
QString Encode(const StoredValue& value)
{
    if (value.isNumber)
        return kNumberMarker + QStringLiteral("%1").arg(value.number, 8, 16, QLatin1Char('0'));
    QString text = QString::fromStdString(value.text);
    if (text.startsWith(kNumberMarker) || text.startsWith(kTextMarker))
        text.prepend(kTextMarker);
    return text;
}

// Anything that is not text in one of our two forms decodes to nothing.
std::optional<StoredValue> Decode(const QVariant& raw)
{
    // QSettings hands back a string list for an unquoted INI value with commas, which a
    // hand-edited file may hold.
    if (raw.type() != QVariant::String)
        return std::nullopt;
    const QString text = raw.toString();
    if (text.startsWith(kNumberMarker)) {
        const QString digits = text.mid(kNumberMarker.size());
        // Eight hex digits fill 32 bits exactly, so the sum below cannot overflow. "1f" gives 1 *
        // 16 + 15 = 31.
        if (digits.isEmpty() || digits.size() > 8)
            return std::nullopt;
        std::uint32_t number = 0;
        for (const QChar c : digits) {
            const int digit = QStringLiteral("0123456789abcdef").indexOf(c.toLower());
            if (digit < 0)
                return std::nullopt;
            number = number * 16 + static_cast<std::uint32_t>(digit);
        }
        return Number(number);
    }
    // Takes off one marker only, the one Encode put on: "sz:sz:a" reads as "sz:a".
    if (text.startsWith(kTextMarker))
        return Text(text.mid(kTextMarker.size()).toStdString());
    return Text(text.toStdString());
}

// One locked visit to the store. The mutex is not recursive, so a thread must not create a second
// Session while it holds one.
class Session {
public:
    explicit Session(Store& store)
        : m_store(store), m_lock(store.mutex), m_path(FilePath(store))
    {
        AssertNotRealtime("registry");
        m_settings = std::make_unique<QSettings>(QString::fromStdString(m_path), QSettings::IniFormat);
        m_settings->setIniCodec("UTF-8");
        m_settings->setAtomicSyncRequired(true);
        m_settings->beginGroup(QStringLiteral("Settings"));
        // Taken before any write, so that Sync can tell a file that failed to open from one that
        // opened well.
        m_openStatus = m_settings->status();
        if (m_openStatus == QSettings::FormatError)
            ReportOnce(m_store.reportedDamaged,
                       "the settings file " + m_path + " is damaged; what cannot be read is ignored");
        else if (m_openStatus == QSettings::AccessError && Unreadable())
            ReportOnce(m_store.reportedUnreadable,
                       "the settings file " + m_path + " cannot be read; defaults are used");
    }

    // The order matters: QSettings may still write when destroyed, so it goes while the lock is
    // held. The report comes after unlocking, so that a reporter which calls back into the
    // registry does not deadlock.
    ~Session()
    {
        m_settings.reset();
        m_lock.unlock();
        if (!m_message.empty()) {
            if (m_store.reporter)
                m_store.reporter(m_message);
            else
                std::fprintf(stderr, "Tenvo: %s\n", m_message.c_str());
        }
    }

    bool Exists(const std::string& name)
    {
        return m_store.unsaved.count(name) != 0 || m_settings->contains(QString::fromStdString(name));
    }

    std::optional<StoredValue> Read(const std::string& name)
    {
        if (auto it = m_store.unsaved.find(name); it != m_store.unsaved.end())
            return it->second;
        const QString key = QString::fromStdString(name);
        if (!m_settings->contains(key))
            return std::nullopt;
        return Decode(m_settings->value(key));
    }

    bool Write(const std::string& name, const StoredValue& value)
    {
        // Inside a batch, true means only that the value was taken into memory; the file is first
        // touched when the last batch ends.
        if (m_store.batches > 0) {
            m_store.unsaved[name] = value;
            return true;
        }
        // Sync copies the waiting values over the settings, so an older one left under this name
        // would overwrite the new value.
        m_store.unsaved.erase(name);
        m_settings->setValue(QString::fromStdString(name), Encode(value));
        return Sync(name, value);
    }

    // Whatever waits in memory goes to the file now.
    bool Flush()
    {
        if (m_store.unsaved.empty())
            return true;
        // Sync wants one name and value to keep if it fails; its loop covers the others. The pair
        // is copied because a reference into the map would dangle once Sync clears it.
        const auto first = *m_store.unsaved.begin();
        return Sync(first.first, first.second);
    }

private:
    bool Sync(const std::string& name, const StoredValue& value)
    {
        // Values an earlier write could not save go along with this one.
        for (const auto& [unsavedName, unsavedValue] : m_store.unsaved)
            m_settings->setValue(QString::fromStdString(unsavedName), Encode(unsavedValue));
        m_settings->sync();
        ++m_store.fileWrites;
        // The status keeps the first error met, so a store that could not be
        // opened counts as not written.
        const bool written = m_openStatus != QSettings::AccessError
            && m_settings->status() != QSettings::AccessError;
        // Success empties the map, so reads go to the file again. On failure the new value joins
        // those already waiting, and the next write tries them all.
        if (written) {
            m_store.unsaved.clear();
        } else {
            m_store.unsaved[name] = value;
            ReportOnce(m_store.reportedUnwritable,
                       "the settings file " + m_path
                           + " cannot be written; changed settings last until the program ends");
        }
        return written;
    }

    // A file that does not exist yet is the normal first run and no trouble; for an existing one,
    // actually opening it decides.
    bool Unreadable() const
    {
        const QString path = QString::fromStdString(m_path);
        if (!QFileInfo::exists(path))
            return false;
        QFile file(path);
        return !file.open(QIODevice::ReadOnly);
    }

    // The flag lives in the Store and so outlasts this session; the message waits for the
    // destructor, when the lock is gone.
    void ReportOnce(bool& reported, const std::string& message)
    {
        if (reported)
            return;
        reported = true;
        m_message = message;
    }

    Store& m_store;
    // Declared before m_path, since members are initialized in this order and FilePath reads the
    // shared configRoot.
    std::unique_lock<std::mutex> m_lock;
    std::string m_path;
    std::unique_ptr<QSettings> m_settings;
    QSettings::Status m_openStatus = QSettings::NoError;
    std::string m_message;
};

// The stored bytes end at the first zero byte.
std::string UpToZero(const std::string& text)
{
    // Without a zero byte find gives npos, and substr then keeps the whole text.
    return text.substr(0, text.find('\0'));
}

} // namespace

// The batch count is left alone, because batches still open will each take one off when they end.
void SetRegistryFolder(const std::string& configRoot)
{
    Store& store = TheStore();
    std::lock_guard lock(store.mutex);
    store.configRoot = configRoot;
    store.unsaved.clear();
    store.reportedUnreadable = false;
    store.reportedDamaged = false;
    store.reportedUnwritable = false;
}

std::string RegistryFilePath()
{
    Store& store = TheStore();
    std::lock_guard lock(store.mutex);
    return FilePath(store);
}

void SetRegistryReporter(std::function<void(const std::string& message)> reporter)
{
    Store& store = TheStore();
    std::lock_guard lock(store.mutex);
    store.reporter = std::move(reporter);
}

bool RegistryValueExists(const std::string& name)
{
    // The temporary Session lasts until the end of this statement, so its lock is released and its
    // report delivered before the caller goes on.
    return Session(TheStore()).Exists(name);
}

std::optional<std::uint32_t> RegistryReadNumber(const std::string& name)
{
    const auto value = Session(TheStore()).Read(name);
    if (!value || !value->isNumber)
        return std::nullopt;
    return value->number;
}

std::optional<std::string> RegistryReadString(const std::string& name)
{
    const auto value = Session(TheStore()).Read(name);
    if (!value || value->isNumber)
        return std::nullopt;
    return UpToZero(value->text);
}

bool RegistryWriteNumber(const std::string& name, std::uint32_t value)
{
    return Session(TheStore()).Write(name, Number(value));
}

bool RegistryWriteString(const std::string& name, const std::string& value)
{
    // Cut before storing, so that a value read back from memory equals the one read from the file.
    return Session(TheStore()).Write(name, Text(UpToZero(value)));
}

RegistryBatch::RegistryBatch()
{
    Store& store = TheStore();
    std::lock_guard lock(store.mutex);
    ++store.batches;
}

RegistryBatch::~RegistryBatch()
{
    Store& store = TheStore();
    {
        std::lock_guard lock(store.mutex);
        // With two batches open, the first to end brings the count to 1 and returns; the second
        // reaches 0 and flushes. The inner block frees the mutex, which the Session below locks
        // again.
        if (--store.batches > 0)
            return;
    }
    Session(store).Flush();
}

long RegistryFileWrites()
{
    Store& store = TheStore();
    std::lock_guard lock(store.mutex);
    return store.fileWrites;
}

} // namespace platform
