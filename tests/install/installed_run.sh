# Shared by the install tests (sourced): runs an installed suite as a new
# user would. Needs $tmp (a scratch folder removed by the caller).

# A new user's environment: a fresh HOME, the XDG folders at their defaults,
# no data or settings folder named, and system-wide settings only from $tmp/xdg.
fresh_user() {
    export HOME=$tmp/home XDG_CONFIG_DIRS=$tmp/xdg
    unset XDG_DATA_HOME XDG_CONFIG_HOME QUILLO_DATA_DIR QUILLO_CONFIG_DIR QUILLO_BIN_DIR
    mkdir -p "$HOME"
}

# unattended_run BIN: starts BIN/quillo-demo-site, adds demoadmin (whose folder
# starts with the shipped demo scripts) and runs DemoLogin.nbl with BIN/quillo --headless.
# Prints the run's output; fails when the run does.
unattended_run() {
    local bin=$1
    local portfile=$tmp/port
    "$bin/quillo-demo-site" --port 0 >"$portfile" &
    local site=$!
    for _ in $(seq 100); do
        [ -s "$portfile" ] && break
        sleep 0.1
    done
    local port
    port=$(head -n1 "$portfile")
    [ -n "$port" ] || { kill "$site"; echo "the installed demo site did not start"; return 1; }
    echo 'Demo-pw1' >"$tmp/pw" && chmod 600 "$tmp/pw"
    "$bin/quillo" --add-user demoadmin --password-file "$tmp/pw" --admin \
        --home-page "http://127.0.0.1:$port/pages/index.html"
    local status=0
    "$bin/quillo" --headless --timeout 120 --login demoadmin --password-file "$tmp/pw" --script DemoLogin.nbl \
        --autoclose --param1 "http://127.0.0.1:$port/" --param2=secret || status=$?
    kill "$site" 2>/dev/null || true
    return $status
}
