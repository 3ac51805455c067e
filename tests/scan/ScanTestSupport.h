#pragma once

#include "FileSizeLimit.h"
#include "ScanSession.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class QWidget;

namespace scantest
{

QByteArray readFile(const QString &path);
void writeFile(const QString &path, const QByteArray &bytes);
// Every entry of a folder but "." and "..", hidden ones included (a temporary file would be).
QStringList entriesOf(const QString &folder);

// Calls `action` with the application's modal window once one that inherits `className` is shown. Polls from
// the event loop, so it works while the code under test sits in QDialog::exec().
void whenModalShown(const char *className, std::function<void(QWidget *)> action);

// Writes a page held in memory through a PageFile, a row at a time as a scan's rows come. Formats other
// than Mono, Grayscale8 and RGB888 are first turned into the nearest of them.
void writePage(const QImage &page, const QString &path, const std::function<bool()> &stillWanted = {});

// Scans one page with `session` into memory.
QImage scanImage(scan::ScanSession &session, int dotsPerInch,
                 const scan::ScanSession::Progress &progress = {});

using testsupport::FileSizeLimit;

} // namespace scantest
