#include "file_dialog_model.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QVariantMap>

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

// "~" and "~/…" are the home folder, as in a shell; other relative names are in `folder`.
QString resolve(const QString &folder, const QString &typed)
{
    QString path = typed;
    if (path == QLatin1String("~"))
        path = QDir::homePath();
    else if (path.startsWith(QLatin1String("~/")))
        path = QDir::homePath() + path.mid(1);
    else if (!QDir::isAbsolutePath(path))
        path = folder + QLatin1Char('/') + path;
    return QDir::cleanPath(path);
}

} // namespace

FileDialogModel::FileDialogModel(Options options, QObject *parent)
    : QObject(parent), m_options(std::move(options)), m_fileName(m_options.fileName)
{
    const QFileInfo start(m_options.folder);
    setFolder(start.isDir() ? start.absoluteFilePath() : startFolder());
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

bool FileDialogModel::canGoUp() const
{
    return !QDir(m_folder).isRoot();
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
    setFolder(m_folder);
}

void FileDialogModel::setFolder(const QString &folder)
{
    m_folder = folder;
    QDir dir(folder);
    dir.setNameFilters(patterns());
    // Folders are listed whatever the filter: they lead to the files.
    dir.setFilter(QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot);
    dir.setSorting(QDir::DirsFirst | QDir::Name | QDir::IgnoreCase);
    const QLocale english(QLocale::English);
    m_entries.clear();
    const QFileInfoList found = dir.entryInfoList();
    for (const QFileInfo &info : found) {
        const bool isDir = info.isDir();
        const QString detail = isDir ? QStringLiteral("Folder")
                                     : sizeText(info.size()) + QStringLiteral(" · ")
                                           + english.toString(info.lastModified(), QStringLiteral("d MMM yyyy, HH:mm"));
        m_entries.append(QVariantMap{{QStringLiteral("name"), info.fileName()},
                                     {QStringLiteral("folder"), isDir},
                                     {QStringLiteral("detail"), detail}});
    }
    emit folderChanged();
    setMessage(QFileInfo(folder).isReadable() ? QString() : QStringLiteral("This folder cannot be read."));
}

void FileDialogModel::setFileName(const QString &name)
{
    if (name == m_fileName)
        return;
    m_fileName = name;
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
    if (m_finished || index < 0 || index >= m_entries.size())
        return;
    const QVariantMap entry = m_entries.at(index).toMap();
    const QString name = entry.value(QStringLiteral("name")).toString();
    if (entry.value(QStringLiteral("folder")).toBool())
        setFolder(QDir(m_folder).absoluteFilePath(name));
    else
        setFileName(name);
}

void FileDialogModel::goUp()
{
    if (m_finished || !canGoUp())
        return;
    QDir dir(m_folder);
    dir.cdUp();
    setFolder(dir.absolutePath());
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
    QString path = resolve(m_folder, typed);
    const QFileInfo info(path);
    if (info.isDir()) {
        setFolder(info.absoluteFilePath());
        m_fileName = m_options.save ? m_options.fileName : QString();
        emit fileNameChanged();
        return;
    }
    if (!m_options.save) {
        if (!info.isFile()) {
            setMessage(QStringLiteral("There is no file %1.").arg(QDir::toNativeSeparators(path)));
            return;
        }
        finish(info.absoluteFilePath());
        return;
    }
    const QFileInfo parent(info.absolutePath());
    if (!parent.isDir()) {
        setMessage(QStringLiteral("The folder %1 does not exist.").arg(QDir::toNativeSeparators(parent.filePath())));
        return;
    }
    // A name without an extension takes the one of the filter in force, as the offered name has.
    const QStringList wanted = patterns();
    if (info.suffix().isEmpty() && wanted.size() == 1 && wanted.first().startsWith(QLatin1String("*.")))
        path += wanted.first().mid(1);
    const QFileInfo target(path);
    if (target.exists() && !target.isFile()) {
        setMessage(QStringLiteral("%1 is not a file.").arg(target.fileName()));
        return;
    }
    // Replacing a file loses what it held: the first press asks, a second one replaces.
    if (target.exists() && m_replaceConfirmed != target.absoluteFilePath()) {
        m_replaceConfirmed = target.absoluteFilePath();
        setMessage(QStringLiteral("%1 already exists in this folder. Press Save again to replace it.").arg(target.fileName()));
        return;
    }
    finish(target.absoluteFilePath());
}

void FileDialogModel::cancel()
{
    if (!m_finished)
        finish(std::nullopt);
}

void FileDialogModel::finish(std::optional<QString> path)
{
    m_finished = true;
    m_result = std::move(path);
    emit finished();
}

} // namespace pelko::platform
