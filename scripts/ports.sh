# Sourced by run.sh and scripts/test-services.sh: TCP ports on this machine, read from /proc (no extra tools).

# True when something listens on the port, on any local address (IPv4 or IPv6).
torvik_port_listening() {
  local hex
  hex=$(printf '%04X' "$1")
  grep -q ":$hex [0-9A-F]*:0000 0A" /proc/net/tcp /proc/net/tcp6 2>/dev/null
}

# Waits up to ten seconds until something listens on the port.
torvik_wait_for_port() {
  local port=$1 i
  for i in $(seq 1 100); do
    torvik_port_listening "$port" && return 0
    sleep 0.1
  done
  echo "service did not start listening on port $port" >&2
  return 1
}
