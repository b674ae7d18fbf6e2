# Sourced by test.sh: starts the services the tests talk to and stops them again by PID.
#   - a private D-Bus session with gnome-keyring's Secret Service (unlocked, throw-away HOME)
#   - Mosquitto on free 127.0.0.1 ports: plain TCP, TLS (test CA), TLS (self-signed), WebSocket,
#     and a listener that requires a user name and password (two users, one whose password has spaces)
# Ports and paths reach the tests through TORVIK_TEST_* environment variables.

TORVIK_SERVICE_PIDS=()

source "$(dirname "${BASH_SOURCE[0]}")/ports.sh"

# A free TCP port on 127.0.0.1 (nothing listens on it, not handed out before).
_torvik_used_ports=" "
torvik_free_port() {
  local port
  while true; do
    port=$(( (RANDOM % 30000) + 20000 ))
    if ! torvik_port_listening "$port" && [[ "$_torvik_used_ports" != *" $port "* ]]; then
      _torvik_used_ports+="$port "
      echo "$port"
      return
    fi
  done
}

torvik_start_keyring() {
  local home=$1
  mkdir -p "$home"
  local out
  out=$(dbus-daemon --session --fork --print-address=1 --print-pid=1 --nosyslog)
  export DBUS_SESSION_BUS_ADDRESS=$(echo "$out" | sed -n 1p)
  TORVIK_SERVICE_PIDS+=("$(echo "$out" | sed -n 2p)")
  # Kept in the foreground (as a background job) so that its PID is known; --unlock reads stdin.
  printf 'torvik-test-unlock' > "$home/.unlock"
  HOME="$home" XDG_DATA_HOME="$home/.local/share" \
    gnome-keyring-daemon --foreground --unlock --components=secrets < "$home/.unlock" > /dev/null 2>&1 &
  TORVIK_SERVICE_PIDS+=("$!")
  # Wait until the Secret Service name is on the bus.
  local i
  for i in $(seq 1 50); do
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q true && break
    sleep 0.1
  done
  export TORVIK_TEST_KEYRING_HOME="$home"
}

torvik_make_certs() {
  local dir=$1
  mkdir -p "$dir"
  (
    cd "$dir"
    openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Torvik Test CA" \
      -keyout ca.key -out ca.crt -addext "basicConstraints=critical,CA:TRUE" \
      -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
    openssl req -newkey rsa:2048 -nodes -subj "/CN=localhost" -keyout server.key -out server.csr 2>/dev/null
    printf 'subjectAltName=DNS:localhost\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' > server.ext
    openssl x509 -req -in server.csr -CA ca.crt -CAkey ca.key -CAcreateserial -days 2 \
      -extfile server.ext -out server.crt 2>/dev/null
    openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=localhost" \
      -addext "subjectAltName=DNS:localhost" -keyout selfsigned.key -out selfsigned.crt 2>/dev/null
  )
}

torvik_start_broker() {
  local dir=$1
  torvik_make_certs "$dir/certs"
  export TORVIK_TEST_MQTT_TCP_PORT=$(torvik_free_port)
  export TORVIK_TEST_MQTT_TLS_PORT=$(torvik_free_port)
  export TORVIK_TEST_MQTT_TLS_SELFSIGNED_PORT=$(torvik_free_port)
  export TORVIK_TEST_MQTT_WS_PORT=$(torvik_free_port)
  export TORVIK_TEST_MQTT_AUTH_PORT=$(torvik_free_port)
  export TORVIK_TEST_MQTT_USER=tester
  export TORVIK_TEST_MQTT_PASSWORD="s3cret-Pa55"
  # A second user whose password begins and ends with spaces, which belong to it.
  export TORVIK_TEST_MQTT_SPACED_USER=spacer
  export TORVIK_TEST_MQTT_SPACED_PASSWORD="  spaced Pa55 "
  export TORVIK_TEST_CA_FILE="$dir/certs/ca.crt"
  export TORVIK_TEST_MOSQUITTO_CONF="$dir/mosquitto.conf"
  : > "$dir/passwd"
  chmod 600 "$dir/passwd"
  mosquitto_passwd -b "$dir/passwd" "$TORVIK_TEST_MQTT_USER" "$TORVIK_TEST_MQTT_PASSWORD"
  mosquitto_passwd -b "$dir/passwd" "$TORVIK_TEST_MQTT_SPACED_USER" "$TORVIK_TEST_MQTT_SPACED_PASSWORD"
  cat > "$dir/mosquitto.conf" <<CONF
per_listener_settings true
user $(id -un)
persistence false
max_queued_messages 1000000
max_inflight_messages 0
log_dest stderr
log_type error
log_type warning

listener $TORVIK_TEST_MQTT_TCP_PORT 127.0.0.1
allow_anonymous true

listener $TORVIK_TEST_MQTT_TLS_PORT 127.0.0.1
allow_anonymous true
cafile $dir/certs/ca.crt
certfile $dir/certs/server.crt
keyfile $dir/certs/server.key

listener $TORVIK_TEST_MQTT_TLS_SELFSIGNED_PORT 127.0.0.1
allow_anonymous true
certfile $dir/certs/selfsigned.crt
keyfile $dir/certs/selfsigned.key

listener $TORVIK_TEST_MQTT_WS_PORT 127.0.0.1
socket_domain ipv4
protocol websockets
allow_anonymous true

listener $TORVIK_TEST_MQTT_AUTH_PORT 127.0.0.1
allow_anonymous false
password_file $dir/passwd
CONF
  mosquitto -c "$dir/mosquitto.conf" > "$dir/mosquitto.log" 2>&1 &
  TORVIK_SERVICE_PIDS+=("$!")
  export TORVIK_TEST_MOSQUITTO_PID=$!
  torvik_wait_for_port "$TORVIK_TEST_MQTT_TCP_PORT"
  torvik_wait_for_port "$TORVIK_TEST_MQTT_WS_PORT"
  torvik_wait_for_port "$TORVIK_TEST_MQTT_AUTH_PORT"
}

torvik_stop_services() {
  local pid
  for pid in "${TORVIK_SERVICE_PIDS[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  TORVIK_SERVICE_PIDS=()
}
