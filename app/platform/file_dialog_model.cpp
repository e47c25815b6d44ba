#include "file_dialog_model.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QLocale>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace pelko::platform {

namespace {

QString sizeText(qint64 bytes)
{
    const QLocale english(QLocale::English);
    if (bytes < 1024)
        return bytes == 1 ? QStringLiteral("1 byte") : QStringLiteral("%1 bytes").arg(bytes);
    const char *units[] = {"KB", "MB", "GB", "TB"};
    double value = double(bytes);
    int unit = -1;
    while (value >= 1024 && unit < 3) {
        value /= 1024;
        ++unit;
    }
    return english.toString(value, 'f', value < 10 ? 1 : 0) + QLatin1Char(' ') + QLatin1String(units[unit]);
}

// Paths are kept as the file system's bytes: a name that is not valid UTF-8 does not survive a
// trip through QString.
QByteArray join(const QByteArray &folder, const QByteArray &name)
{
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

QByteArray parentOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash <= 0 ? QByteArrayLiteral("/") : path.left(slash);
}

// An absolute path without "//", "." or "..".
QByteArray cleanPath(const QByteArray &path)
{
    QList<QByteArray> parts;
    for (const QByteArray &part : path.split('/')) {
        if (part.isEmpty() || part == ".")
            continue;
        if (part == "..") {
            if (!parts.isEmpty())
                parts.removeLast();
            continue;
        }
        parts << part;
    }
    return '/' + parts.join('/');
}

struct PathState
{
    bool entry = false;  // something has that name (a link to nowhere too)
    bool exists = false; // it leads somewhere
    bool folder = false;
    bool file = false;
};

PathState stateOf(const QByteArray &path)
{
    PathState s;
    struct stat st;
    s.entry = ::lstat(path.constData(), &st) == 0;
    if (s.entry && ::stat(path.constData(), &st) == 0) {
        s.exists = true;
        s.folder = S_ISDIR(st.st_mode);
        s.file = S_ISREG(st.st_mode);
    }
    return s;
}

} // namespace

FolderListing listFolder(const QByteArray &folder, const QStringList &patterns, bool hidden)
{
    FolderListing out;
    DIR *dir = ::opendir(folder.constData());
    if (!dir) {
        out.readable = false;
        return out;
    }
    QList<QRegularExpression> wanted;
    for (const QString &p : patterns)
        wanted << QRegularExpression::fromWildcard(p, Qt::CaseInsensitive);
    const int fd = ::dirfd(dir);
    while (const dirent *d = ::readdir(dir)) {
        const QByteArray native(d->d_name);
        if (native == "." || native == "..")
            continue;
        if (!hidden && native.startsWith('.'))
            continue;
        FolderEntry e;
        e.native = native;
        e.name = QFile::decodeName(native);
        struct stat st;
        bool followed = ::fstatat(fd, d->d_name, &st, 0) == 0;
        e.link = d->d_type == DT_LNK;
        if (!followed) {
            if (::fstatat(fd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            e.link = true;
        } else if (d->d_type == DT_UNKNOWN) {
            struct stat own;
            e.link = ::fstatat(fd, d->d_name, &own, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(own.st_mode);
        }
        e.folder = followed && S_ISDIR(st.st_mode);
        // Folders are listed whatever the filter: they lead to the files.
        if (!e.folder && !wanted.isEmpty()
            && std::none_of(wanted.begin(), wanted.end(), [&](const QRegularExpression &re) { return re.match(e.name).hasMatch(); }))
            continue;
        e.size = st.st_size;
        e.modified = QDateTime::fromSecsSinceEpoch(st.st_mtim.tv_sec);
        out.entries.append(std::move(e));
    }
    ::closedir(dir);
    std::sort(out.entries.begin(), out.entries.end(), [](const FolderEntry &a, const FolderEntry &b) {
        if (a.folder != b.folder)
            return a.folder;
        const int c = a.name.compare(b.name, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a.native < b.native;
    });
    return out;
}

QVariant FolderEntriesModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    const FolderEntry &e = m_entries.at(index.row());
    switch (role) {
    case NameRole:
        return e.name;
    case FolderRole:
        return e.folder;
    case DetailRole:
        if (e.folder)
            return QStringLiteral("Folder");
        return sizeText(e.size) + QStringLiteral(" · ")
               + QLocale(QLocale::English).toString(e.modified, QStringLiteral("d MMM yyyy, HH:mm"));
    }
    return {};
}

QHash<int, QByteArray> FolderEntriesModel::roleNames() const
{
    return {{NameRole, "name"}, {FolderRole, "folder"}, {DetailRole, "detail"}};
}

void FolderEntriesModel::reset(QVector<FolderEntry> entries)
{
    beginResetModel();
    m_entries = std::move(entries);
    endResetModel();
}

FileDialogModel::FileDialogModel(Options options, QObject *parent)
    : QObject(parent), m_options(std::move(options)), m_fileName(m_options.fileName)
{
    const QFileInfo start(m_options.folder);
    setFolder(QFile::encodeName(start.isDir() ? start.absoluteFilePath() : startFolder()));
    if (m_options.save && !m_options.replacing.isEmpty() && stateOf(m_options.replacing).entry)
        askToReplace(m_options.replacing);
}

QString FileDialogModel::startFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The standard location is named even where the folder was never made.
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return QFileInfo(documents).absoluteFilePath();
    return QDir::homePath();
}

QString FileDialogModel::acceptText() const
{
    return m_options.save ? QStringLiteral("Save") : QStringLiteral("Open");
}

QString FileDialogModel::folder() const
{
    return QFile::decodeName(m_folder);
}

bool FileDialogModel::canGoUp() const
{
    return m_folder != "/";
}

std::optional<QString> FileDialogModel::result() const
{
    if (!m_result)
        return std::nullopt;
    return QFile::decodeName(*m_result);
}

QStringList FileDialogModel::filterLabels() const
{
    QStringList labels;
    for (const QString &filter : m_options.nameFilters)
        labels << filter.section(QLatin1String(" ("), 0, 0).trimmed();
    return labels;
}

// The patterns of the filter in force ("*.json"); none for a filter of every file.
QStringList FileDialogModel::patterns() const
{
    if (m_filterIndex < 0 || m_filterIndex >= m_options.nameFilters.size())
        return {};
    static const QRegularExpression inParentheses(QStringLiteral("\\(([^)]*)\\)"));
    const auto match = inParentheses.match(m_options.nameFilters.at(m_filterIndex));
    QStringList out = (match.hasMatch() ? match.captured(1) : m_options.nameFilters.at(m_filterIndex))
                          .split(QLatin1Char(' '), Qt::SkipEmptyParts);
    out.removeAll(QStringLiteral("*"));
    return out;
}

void FileDialogModel::setFilterIndex(int index)
{
    if (index == m_filterIndex || index < 0 || index >= m_options.nameFilters.size())
        return;
    m_filterIndex = index;
    emit filterIndexChanged();
    relist();
}

void FileDialogModel::setShowHidden(bool show)
{
    if (show == m_showHidden)
        return;
    m_showHidden = show;
    emit showHiddenChanged();
    relist();
}

void FileDialogModel::setFolder(const QByteArray &folder)
{
    m_folder = folder;
    m_chosen.clear();
    // What was said was about the folder left.
    m_replaceConfirmed.clear();
    setMessage({});
    // The rows of the folder left must not be chosen as if they were in this one.
    m_entries.reset({});
    emit folderChanged();
    relist();
}

void FileDialogModel::relist()
{
    const quint64 number = ++m_listing;
    if (!m_loading) {
        m_loading = true;
        emit loadingChanged();
    }
    // A watcher the model owns, not QFuture::then(this, ...): that one reads its guard of the model
    // on the worker while the model may be going on this thread (a dialog closed mid-listing).
    auto *watcher = new QFutureWatcher<FolderListing>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, number] {
        watcher->deleteLater();
        // A listing asked for later has the last word.
        if (number != m_listing)
            return;
        FolderListing listing = watcher->result();
        m_entries.reset(std::move(listing.entries));
        m_loading = false;
        emit loadingChanged();
        // Only its own message: a question asked meanwhile stays.
        static const QString unreadable = QStringLiteral("This folder cannot be read.");
        if (!listing.readable)
            setMessage(unreadable);
        else if (m_message == unreadable)
            setMessage({});
        emit listed();
    });
    watcher->setFuture(QtConcurrent::run(
        [folder = m_folder, patterns = patterns(), hidden = m_showHidden] { return listFolder(folder, patterns, hidden); }));
}

void FileDialogModel::setFileName(const QString &name)
{
    if (name == m_fileName)
        return;
    m_fileName = name;
    m_chosen.clear();
    m_replaceConfirmed.clear();
    setMessage({});
    emit fileNameChanged();
}

void FileDialogModel::setMessage(const QString &message)
{
    if (message == m_message)
        return;
    m_message = message;
    emit messageChanged();
}

void FileDialogModel::choose(int index)
{
    if (m_finished || index < 0 || index >= entries().size())
        return;
    const FolderEntry entry = entries().at(index);
    const QByteArray path = join(m_folder, entry.native);
    if (entry.folder) {
        setFolder(path);
        return;
    }
    setFileName(entry.name);
    m_chosen = path;
}

void FileDialogModel::activate(int index)
{
    if (m_finished || index < 0 || index >= entries().size())
        return;
    const bool folder = entries().at(index).folder;
    choose(index);
    if (!folder)
        accept();
}

void FileDialogModel::goUp()
{
    if (m_finished || !canGoUp())
        return;
    setFolder(parentOf(m_folder));
}

void FileDialogModel::goHome()
{
    if (m_finished)
        return;
    setFolder(cleanPath(QFile::encodeName(QDir::homePath())));
}

bool FileDialogModel::makeFolder(const QString &typed)
{
    if (m_finished)
        return false;
    const QString name = typed.trimmed();
    if (name.isEmpty()) {
        setMessage(QStringLiteral("Enter a name for the folder."));
        return false;
    }
    if (name.contains(QLatin1Char('/')) || name == QLatin1String(".") || name == QLatin1String("..")) {
        setMessage(QStringLiteral("%1 cannot be the name of a folder.").arg(name));
        return false;
    }
    const QByteArray path = join(m_folder, QFile::encodeName(name));
    if (stateOf(path).entry) {
        setMessage(QStringLiteral("%1 already exists in this folder.").arg(name));
        return false;
    }
    if (::mkdir(path.constData(), 0777) != 0) {
        setMessage(QStringLiteral("The folder %1 could not be made here.").arg(name));
        return false;
    }
    setFolder(path);
    return true;
}

// "~" and "~/…" are the home folder, as in a shell; other relative names are in the folder shown.
QByteArray FileDialogModel::resolve(const QString &typed) const
{
    const QByteArray home = QFile::encodeName(QDir::homePath());
    if (typed == QLatin1String("~"))
        return cleanPath(home);
    if (typed.startsWith(QLatin1String("~/")))
        return cleanPath(home + QFile::encodeName(typed.mid(1)));
    if (typed.startsWith(QLatin1Char('/')))
        return cleanPath(QFile::encodeName(typed));
    return cleanPath(join(m_folder, QFile::encodeName(typed)));
}

void FileDialogModel::accept()
{
    if (m_finished)
        return;
    const QString typed = m_fileName.trimmed();
    if (typed.isEmpty()) {
        setMessage(m_options.save ? QStringLiteral("Enter a name for the file.") : QStringLiteral("Choose a file."));
        return;
    }
    // A row chosen is taken by its bytes; a name typed is the file system's name for that text.
    QByteArray path = m_chosen.isEmpty() ? resolve(typed) : m_chosen;
    const PathState state = stateOf(path);
    if (state.folder) {
        setFolder(path);
        m_fileName = m_options.save ? m_options.fileName : QString();
        m_chosen.clear();
        emit fileNameChanged();
        return;
    }
    if (!m_options.save) {
        if (!state.file) {
            setMessage(QStringLiteral("There is no file %1.").arg(QFile::decodeName(path)));
            return;
        }
        finish(path);
        return;
    }
    const QByteArray parent = parentOf(path);
    if (!stateOf(parent).folder) {
        setMessage(QStringLiteral("The folder %1 does not exist.").arg(QFile::decodeName(parent)));
        return;
    }
    // A name typed without an extension takes the one of the filter in force, as the offered
    // name has.
    const QStringList wanted = patterns();
    if (m_chosen.isEmpty() && QFileInfo(QFile::decodeName(path)).suffix().isEmpty() && wanted.size() == 1
        && wanted.first().startsWith(QLatin1String("*.")))
        path += QFile::encodeName(wanted.first().mid(1));
    const PathState target = stateOf(path);
    const QString name = QFile::decodeName(path.mid(path.lastIndexOf('/') + 1));
    if (target.exists && !target.file) {
        setMessage(QStringLiteral("%1 is not a file.").arg(name));
        return;
    }
    // Replacing an entry (a file, or a link to one or to nowhere) loses what it held: the first
    // press asks, a second one replaces the entry itself (a link too, not what it points at).
    if (target.entry && m_replaceConfirmed != path) {
        askToReplace(path);
        return;
    }
    finish(path);
}

// The entry at `path` (by its bytes) is in the name field and the question is asked: the next
// press of Save replaces it.
void FileDialogModel::askToReplace(const QByteArray &path)
{
    const QString name = QFile::decodeName(path.mid(path.lastIndexOf('/') + 1));
    if (m_fileName != name) {
        m_fileName = name;
        emit fileNameChanged();
    }
    m_chosen = path;
    m_replaceConfirmed = path;
    setMessage(QStringLiteral("%1 already exists in this folder. Press Save again to replace it.").arg(name));
}

void FileDialogModel::cancel()
{
    if (!m_finished)
        finish(std::nullopt);
}

void FileDialogModel::finish(std::optional<QByteArray> path)
{
    m_finished = true;
    m_result = std::move(path);
    emit finished();
}

} // namespace pelko::platform
