#!/bin/bash
# A private CUPS server with one cups-pdf queue "tavro-pdf", its default
# printer, for the printing tests. Nothing of the system's own CUPS is used or
# changed, except that cups-pdf only reads its settings from /etc/cups: each
# server gets a settings file of its own there, named after DIR, removed again
# on stop, so that several servers can run side by side.
#
#   cups_server.sh start DIR   start it under DIR; prints, as shell
#                              assignments, the environment of its clients:
#                              CUPS_SERVER, TAVRO_CUPS_DIR, TAVRO_CUPS_PRINTER,
#                              TAVRO_CUPS_OUT
#   cups_server.sh stop DIR    stop it and remove DIR
#
# The server listens only on the unix socket DIR/cups.sock. The queue's PDF
# files arrive in DIR/out; CUPS's page log DIR/log/page_log counts each job's
# impressions (pages times copies).
set -euo pipefail

action=${1:-}
dir=${2:-}
queue=tavro-pdf

usage() { echo "usage: $0 start|stop DIR" >&2; exit 2; }
[[ -n $action && -n $dir ]] || usage

# The device URI cups-pdf:/NAME makes cups-pdf read /etc/cups/cups-pdf-NAME.conf.
# NAME comes from the whole path of DIR: two servers in folders of one name
# (two test runs side by side, each with its ".../cups") must not share it.
device_name() { echo "tavro-$(printf '%s' "$dir" | md5sum | cut -c1-16)"; }

start() {
    command -v cupsd >/dev/null || { echo "cupsd is not installed (package cups)" >&2; exit 1; }
    [[ -x /usr/lib/cups/backend/cups-pdf ]] || { echo "cups-pdf is not installed (package printer-driver-cups-pdf)" >&2; exit 1; }
    [[ $(id -u) == 0 ]] || { echo "the private CUPS server needs root (its backends run as root)" >&2; exit 1; }
    local ppd=/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd
    [[ -f $ppd ]] || { echo "the cups-pdf PPD $ppd is missing" >&2; exit 1; }

    mkdir -p "$dir"
    dir=$(cd "$dir" && pwd)
    local queue_conf
    queue_conf=/etc/cups/cups-pdf-$(device_name).conf
    mkdir -p "$dir"/{conf/ppd,conf/ssl,spool/tmp,cache,state,log,out,cpdf-spool}
    # cupsd and its filters (run as lp) need to pass through every level.
    chmod 0755 "$dir" "$dir"/{conf,cache,state,log,out}
    chmod 0711 "$dir"/cpdf-spool
    chown root:lp "$dir"/spool "$dir"/spool/tmp
    chmod 0710 "$dir"/spool
    chmod 1770 "$dir"/spool/tmp

    cat > "$dir"/conf/cupsd.conf <<CONF
Listen $dir/cups.sock
LogLevel warn
Browsing No
WebInterface No
DefaultAuthType None
MaxJobs 100
PreserveJobHistory Yes
PreserveJobFiles No
<Location />
  Order allow,deny
  Allow all
</Location>
<Location /admin>
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
    cat > "$dir"/conf/cups-files.conf <<CONF
ServerRoot $dir/conf
RequestRoot $dir/spool
TempDir $dir/spool/tmp
CacheDir $dir/cache
StateDir $dir/state
ErrorLog $dir/log/error_log
AccessLog $dir/log/access_log
PageLog $dir/log/page_log
User lp
Group lp
SystemGroup root
Sandboxing Relaxed
CONF
    # Label 1: each PDF's name starts with its job number, so that jobs of one
    # title (a statement printed twice) arrive as files of their own.
    cat > "$queue_conf" <<CONF
Out $dir/out
AnonDirName $dir/out
Spool $dir/cpdf-spool
Label 1
Grp root
Log $dir/log
CONF

    cupsd -f -c "$dir"/conf/cupsd.conf -s "$dir"/conf/cups-files.conf >"$dir"/log/cupsd.out 2>&1 &
    echo $! > "$dir"/cupsd.pid
    export CUPS_SERVER=$dir/cups.sock
    # Up to a minute: a loaded machine may start it slowly.
    for _ in $(seq 1 600); do
        [[ -S $dir/cups.sock ]] && lpstat -r >/dev/null 2>&1 && break
        sleep 0.1
    done
    if ! lpstat -r >/dev/null 2>&1; then
        echo "the private CUPS server did not start; see $dir/log" >&2
        cat "$dir"/log/cupsd.out "$dir"/log/error_log 2>/dev/null >&2 || true
        exit 1
    fi
    lpadmin -p "$queue" -E -v "cups-pdf:/$(device_name)" -P "$ppd" 2>/dev/null
    cupsenable "$queue"
    cupsaccept "$queue"
    lpadmin -d "$queue"
    printf 'CUPS_SERVER=%q\n' "$dir/cups.sock"
    printf 'TAVRO_CUPS_DIR=%q\n' "$dir"
    printf 'TAVRO_CUPS_PRINTER=%q\n' "$queue"
    printf 'TAVRO_CUPS_OUT=%q\n' "$dir/out"
}

stop() {
    [[ -d $dir ]] || return 0
    dir=$(cd "$dir" && pwd)
    if [[ -f $dir/cupsd.pid ]]; then
        local pid
        pid=$(cat "$dir"/cupsd.pid)
        kill "$pid" 2>/dev/null || true
        for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    fi
    rm -f "/etc/cups/cups-pdf-$(device_name).conf"
    rm -rf "$dir"
}

case $action in
start) start ;;
stop) stop ;;
*) usage ;;
esac
