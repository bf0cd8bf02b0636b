# use_test_server: the environment of the private MariaDB. A server that already runs (the tests'
# one) is used and left running; one started here stops when the calling script exits.
use_test_server() {
  local env
  if env=$(scripts/test-server env 2>/dev/null); then
    eval "$env"
  else
    trap 'scripts/test-server stop' EXIT
    eval "$(scripts/test-server start)"
  fi
}
