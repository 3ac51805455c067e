#!/bin/bash
# A private CUPS scheduler for the tests: nothing outside DIR is read for its state or written.
# Usage: scripts/print-env.sh start DIR [--no-default] [--ppd-queue] | stop DIR
#
# start: runs cupsd as root on the unix socket DIR/cups.sock only (no TCP port, so several instances
#        never collide), with three queues whose file device writes each job to DIR/out/<queue>.pdf:
#          FileA4      Generic PDF printer, default paper A4
#          FileLetter  Generic PDF printer, default paper Letter
#          FileSpare   like FileA4; tests stop or reject it
#        FileA4 is the default destination unless --no-default is given.
#        --ppd-queue adds a fourth queue, after them:
#          PpdMargins PostScript printer made from a PPD of our own, A4 with fractional margins
#                      that differ on every side; CUPS's filters turn each job into PostScript,
#                      written to DIR/out/PpdMargins.ps
#        Writes DIR/env.sh (CUPS_SERVER and the client isolation to source) and DIR/cupsd.pid.
#        DIR must be missing or empty, and its parent folders must be traversable by the lp user, who
#        runs the filters.
# stop:  ends the cupsd recorded in DIR/cupsd.pid and waits for it.
set -euo pipefail

usage() {
    echo "usage: $0 start DIR [--no-default] [--ppd-queue] | stop DIR" >&2
    exit 2
}

[ $# -ge 2 ] || usage
cmd=$1
dir=$(realpath -m -- "$2")
shift 2

stop() {
    local pidfile=$dir/cupsd.pid p
    [ -f "$pidfile" ] || return 0
    p=$(cat "$pidfile")
    case $p in '' | *[!0-9]*) return 0 ;; esac
    kill "$p" 2>/dev/null || true
    # cupsd takes a second or two to exit after SIGTERM.
    for _ in $(seq 100); do kill -0 "$p" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$p" 2>/dev/null || true
    rm -f "$pidfile"
}

wait_for_socket() {
    for _ in $(seq 100); do
        [ -S "$1" ] && return 0
        kill -0 "$(cat "$dir/cupsd.pid")" 2>/dev/null || break
        sleep 0.1
    done
    echo "$0: cupsd did not start; see $dir/log/error_log" >&2
    return 1
}

case $cmd in
stop)
    [ $# -eq 0 ] || usage
    stop
    exit 0
    ;;
start) ;;
*) usage ;;
esac

with_default=1
with_ppd=0
for arg in "$@"; do
    case $arg in
    --no-default) with_default=0 ;;
    --ppd-queue) with_ppd=1 ;;
    *) usage ;;
    esac
done

if [ "$(id -u)" -ne 0 ]; then
    echo "$0: cupsd must be started as root (it runs its filters as the lp user)" >&2
    exit 1
fi
if [ -e "$dir" ] && [ -n "$(ls -A -- "$dir")" ]; then
    echo "$0: $dir is not empty" >&2
    exit 1
fi
# The socket path must fit in a sockaddr_un.
if [ ${#dir} -gt 90 ]; then
    echo "$0: $dir is too long for a socket path" >&2
    exit 1
fi

mkdir -p "$dir"/{etc/ppd,etc/ssl,spool/tmp,cache,state,log,run,out,home}
cp /etc/cups/raw.types /etc/cups/raw.convs "$dir/etc/"
cat >"$dir/etc/cups-files.conf" <<CONF
ServerRoot $dir/etc
RequestRoot $dir/spool
TempDir $dir/spool/tmp
CacheDir $dir/cache
StateDir $dir/state
AccessLog $dir/log/access_log
ErrorLog $dir/log/error_log
PageLog $dir/log/page_log
Printcap $dir/run/printcap
ServerBin /usr/lib/cups
DataDir /usr/share/cups
DocumentRoot /usr/share/cups/doc-root
FileDevice Yes
User lp
Group lp
SystemGroup root
LogFilePerm 0644
CONF
cat >"$dir/etc/cupsd.conf" <<CONF
LogLevel info
MaxLogSize 0
Listen $dir/cups.sock
Browsing No
WebInterface No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  JobPrivateAccess all
  JobPrivateValues none
  SubscriptionPrivateAccess all
  SubscriptionPrivateValues none
  <Limit All>
    Order allow,deny
    Allow all
  </Limit>
</Policy>
CONF
chmod 0755 "$dir"
chown -R root:lp "$dir/etc" "$dir/spool" "$dir/cache" "$dir/state" "$dir/log" "$dir/run"
chmod -R g+rwX "$dir/etc" "$dir/spool" "$dir/cache" "$dir/state" "$dir/log" "$dir/run"

cupsd -f -c "$dir/etc/cupsd.conf" -s "$dir/etc/cups-files.conf" >"$dir/log/cupsd.out" 2>&1 &
echo $! >"$dir/cupsd.pid"
# A start that fails halfway leaves no scheduler behind.
trap 'stop' ERR
wait_for_socket "$dir/cups.sock"

# The client side: no user default or lpoptions of the caller may change the queues' defaults.
export CUPS_SERVER=$dir/cups.sock HOME=$dir/home
unset PRINTER LPDEST
ppd=lsb/usr/cupsfilters/Generic-PDF_Printer-PDF.ppd
add_queue() {
    # The driver warns that drivers are deprecated; a file device needs a driver to write anything.
    lpadmin -p "$1" -E -v "file://$dir/out/$1.pdf" -m "$ppd" -o "PageSize=$2" 2>/dev/null
}
add_queue FileA4 A4
add_queue FileLetter Letter
add_queue FileSpare A4
if [ "$with_ppd" -eq 1 ]; then
    # A PostScript printer as most office printers' PPDs describe one, but with an imageable area
    # whose edges lie off whole points and off each other, so that a page placed from rounded or
    # mirrored margins shows. Page sizes in whole points, as PPDs give A4.
    cat >"$dir/margins.ppd" <<'PPD'
*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "MARGINS.PPD"
*Manufacturer: "Parvela Tests"
*Product: "(Margins)"
*ModelName: "Parvela Tests Margins"
*ShortNickName: "Parvela Tests Margins"
*NickName: "Parvela Tests Margins PostScript"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: True
*DefaultColorSpace: RGB
*FileSystem: False
*Throughput: "1"
*LandscapeOrientation: Plus90
*TTRasterizer: Type42
*DefaultResolution: 300dpi
*OpenUI *PageSize/Media Size: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: A4
*PageSize A4/A4: "<</PageSize[595 842]/ImagingBBox null>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *PageRegion/Media Size: PickOne
*OrderDependency: 10 AnySetup *PageRegion
*DefaultPageRegion: A4
*PageRegion A4/A4: "<</PageSize[595 842]/ImagingBBox null>>setpagedevice"
*CloseUI: *PageRegion
*DefaultImageableArea: A4
*ImageableArea A4/A4: "10.45 31.3 583.7 829.2"
*DefaultPaperDimension: A4
*PaperDimension A4/A4: "595 842"
*DefaultFont: Courier
*Font Courier: Standard "(002.004S)" Standard ROM
PPD
    lpadmin -p PpdMargins -E -v "file://$dir/out/PpdMargins.ps" -P "$dir/margins.ppd" 2>/dev/null
fi
if [ "$with_default" -eq 1 ]; then
    lpadmin -d FileA4
fi

cat >"$dir/env.sh" <<ENV
export CUPS_SERVER=$dir/cups.sock
unset PRINTER LPDEST
ENV
echo "cupsd ready: CUPS_SERVER=$dir/cups.sock"
