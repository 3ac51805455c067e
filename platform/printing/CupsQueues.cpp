#include "CupsQueues.h"

#include "CupsHandles.h"
#include "Texts.h"

#include "Error.h"

#include <QMarginsF>
#include <QPageSize>
#include <QSizeF>

#include <cstdint>

namespace printing::cups
{

namespace
{

// printer-resolution may be missing or absurd; PageWidth and PageHeight are then counted at this.
constexpr int kFallbackResolution = 600;
constexpr int kMinResolution = 72;
constexpr int kMaxResolution = 4800;
constexpr double kHundredthsOfMmPerMm = 100.0;
constexpr double kCmPerInch = 2.54;
// A local scheduler answers at once; this bounds the wait for a remote one that does not.
constexpr int kConnectTimeoutMs = 10000;

int IntegerMember(ipp_t *collection, const char *name)
{
    ipp_attribute_t *attribute = Api().ippFindAttribute(collection, name, IPP_TAG_INTEGER);
    return attribute ? Api().ippGetInteger(attribute, 0) : 0;
}

// media-col-default: the paper's size and its unprintable margins, all in hundredths of a millimetre.
std::optional<QPageLayout> LayoutFromMediaCol(ipp_attribute_t *mediaCol)
{
    ipp_t *col = mediaCol ? Api().ippGetCollection(mediaCol, 0) : nullptr;
    ipp_attribute_t *sizeAttribute =
        col ? Api().ippFindAttribute(col, "media-size", IPP_TAG_BEGIN_COLLECTION) : nullptr;
    ipp_t *size = sizeAttribute ? Api().ippGetCollection(sizeAttribute, 0) : nullptr;
    if (!size)
        return std::nullopt;
    const int width = IntegerMember(size, "x-dimension");
    const int height = IntegerMember(size, "y-dimension");
    if (width <= 0 || height <= 0)
        return std::nullopt;
    const int left = IntegerMember(col, "media-left-margin");
    const int top = IntegerMember(col, "media-top-margin");
    const int right = IntegerMember(col, "media-right-margin");
    const int bottom = IntegerMember(col, "media-bottom-margin");
    QMarginsF margins(left / kHundredthsOfMmPerMm, top / kHundredthsOfMmPerMm, right / kHundredthsOfMmPerMm,
                      bottom / kHundredthsOfMmPerMm);
    // Margins that leave nothing printable are not the printer's own; the whole sheet is taken instead.
    if (left < 0 || top < 0 || right < 0 || bottom < 0 || std::int64_t{left} + right >= width ||
        std::int64_t{top} + bottom >= height)
        margins = QMarginsF();
    const QPageSize page(QSizeF(width / kHundredthsOfMmPerMm, height / kHundredthsOfMmPerMm),
                         QPageSize::Millimeter);
    QPageLayout layout(page, QPageLayout::Portrait, QMarginsF(), QPageLayout::Millimeter);
    // The printer's own unprintable margins are the minimum, so a page drawn inside them is not clipped.
    layout.setMinimumMargins(margins);
    layout.setMargins(margins);
    return layout;
}

// media-default without a collection: the named paper, margins unknown.
std::optional<QPageLayout> LayoutFromMedia(ipp_attribute_t *media)
{
    const char *keyword = media ? Api().ippGetString(media, 0, nullptr) : nullptr;
    const pwg_media_t *pwg = keyword ? Api().pwgMediaForPWG(keyword) : nullptr;
    if (!pwg || pwg->width <= 0 || pwg->length <= 0)
        return std::nullopt;
    const QPageSize page(QSizeF(pwg->width / kHundredthsOfMmPerMm, pwg->length / kHundredthsOfMmPerMm),
                         QPageSize::Millimeter);
    return QPageLayout(page, QPageLayout::Portrait, QMarginsF(), QPageLayout::Millimeter);
}

int ResolutionFrom(ipp_attribute_t *attribute)
{
    if (!attribute)
        return kFallbackResolution;
    int vertical = 0;
    ipp_res_t units = IPP_RES_PER_INCH;
    int horizontal = Api().ippGetResolution(attribute, 0, &vertical, &units);
    if (units == IPP_RES_PER_CM)
        horizontal = static_cast<int>(horizontal * kCmPerInch + 0.5);
    if (horizontal < kMinResolution || horizontal > kMaxResolution)
        return kFallbackResolution;
    return horizontal;
}

void CheckServerReachable()
{
    http_t *http = Api().httpConnect2(Api().cupsServer(), Api().ippPort(), nullptr, AF_UNSPEC,
                                      Api().cupsEncryption(), 1, kConnectTimeoutMs, nullptr);
    if (http) {
        Api().httpClose(http);
        return;
    }
    // httpConnect2 closes its sockets before it returns, so errno no longer tells why the connection
    // failed; the server's name is what the user can act on.
    const QString reason = QStringLiteral("無法連線到「%1」").arg(QString::fromLocal8Bit(Api().cupsServer()));
    throw toolkit::Error(texts::kServiceUnavailable.arg(reason).toStdString());
}

// A program without libcups lists no printer, as one without a scheduler does; the built-in printer
// still works.
const Library *LoadedApi()
{
    try {
        return &Api();
    } catch (const toolkit::Error &) {
        return nullptr;
    }
}

// What one listing of the destinations collects: the printers' names, and the default it marks.
struct Listing {
    QStringList names;
    std::optional<QString> markedDefault;
};

int CollectDestination(void *data, unsigned flags, cups_dest_t *dest)
{
    auto &listing = *static_cast<Listing *>(data);
    if (flags & CUPS_DEST_FLAGS_REMOVED)
        return 1;
    // An lpoptions instance is a set of options on a queue, not a printer of its own; when it is the
    // default, its queue is.
    if (!dest->instance)
        listing.names.append(QString::fromUtf8(dest->name));
    if (dest->is_default)
        listing.markedDefault = QString::fromUtf8(dest->name);
    return 1;
}

// The printers installed with the print server: its queues and classes, with the default marked from
// the environment, then the user's and the system's lpoptions, then the server. Printers that are only
// advertised on the network are left out: they are not installed, and looking for them holds the
// listing up to a quarter of a second wherever Avahi runs.
Listing ListDestinations()
{
    Listing listing;
    const Library *api = LoadedApi();
    if (!api)
        return listing;
    api->cupsEnumDests(CUPS_DEST_FLAGS_NONE, 0, nullptr, CUPS_PRINTER_LOCAL, CUPS_PRINTER_DISCOVERED,
                       &CollectDestination, &listing);
    return listing;
}

// When a listing marks no default, there is either none at all or one that names no queue (a user's
// PRINTER naming a printer that is gone); only the default CUPS names on its own tells them apart.
std::optional<QString> UnmarkedDefault()
{
    const Library *api = LoadedApi();
    const char *name = api ? api->cupsGetDefault2(CUPS_HTTP_DEFAULT) : nullptr;
    if (!name || !*name)
        return std::nullopt;
    // A default from the environment may name an instance of a queue ("queue/instance"): the printer
    // is the queue.
    return QString::fromUtf8(name).section(QLatin1Char('/'), 0, 0);
}

} // namespace

QStringList QueueNames()
{
    return ListDestinations().names;
}

Queues ListQueues()
{
    Listing listing = ListDestinations();
    std::optional<QString> defaultName =
        listing.markedDefault ? std::move(listing.markedDefault) : UnmarkedDefault();
    return {std::move(listing.names), std::move(defaultName)};
}

std::optional<QString> DefaultQueueName()
{
    return ListQueues().defaultName;
}

DestPtr FindQueue(const QString &name, const QString &notFoundMessage)
{
    const QByteArray utf8 = name.toUtf8();
    // A name is required: given none, CUPS would quietly take the default destination.
    if (utf8.isEmpty())
        throw toolkit::Error(texts::kPrinterNotValid.toStdString());
    DestPtr dest(Api().cupsGetNamedDest(CUPS_HTTP_DEFAULT, utf8.constData(), nullptr));
    if (dest)
        return dest;
    // Without a scheduler libcups looks the name up in the user's own settings and reports it unknown;
    // the user must learn that the service is gone instead.
    CheckServerReachable();
    if (Api().cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND && !notFoundMessage.isEmpty())
        throw toolkit::Error(notFoundMessage.toStdString());
    throw toolkit::Error(ServiceMessage().toStdString());
}

DestInfoPtr QueueInfo(cups_dest_t *dest)
{
    DestInfoPtr info(Api().cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest));
    if (!info)
        throw toolkit::Error(ServiceMessage().toStdString());
    return info;
}

QueueGeometry Geometry(const QString &queueName)
{
    const DestPtr dest = FindQueue(queueName, texts::kPrinterNotValid);
    const DestInfoPtr info = QueueInfo(dest.get());
    std::optional<QPageLayout> layout =
        LayoutFromMediaCol(Api().cupsFindDestDefault(CUPS_HTTP_DEFAULT, dest.get(), info.get(), "media-col"));
    if (!layout)
        layout =
            LayoutFromMedia(Api().cupsFindDestDefault(CUPS_HTTP_DEFAULT, dest.get(), info.get(), CUPS_MEDIA));
    // A queue that names no paper (a raw queue) takes the document as it comes.
    if (!layout)
        layout = QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF());
    const int resolution = ResolutionFrom(
        Api().cupsFindDestDefault(CUPS_HTTP_DEFAULT, dest.get(), info.get(), "printer-resolution"));
    return {*layout, resolution};
}

QString ServiceMessage()
{
    const ipp_status_t status = Api().cupsLastError();
    const char *text = Api().cupsLastErrorString();
    QString message =
        text && *text ? QString::fromUtf8(text) : QString::fromUtf8(Api().ippErrorString(status));
    // When the scheduler cannot be reached, libcups reports only the socket's errno text.
    if (status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE)
        message = texts::kServiceUnavailable.arg(message);
    return message;
}

} // namespace printing::cups
