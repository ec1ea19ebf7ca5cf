#!/bin/sh
# Runs a test in a network namespace of its own with only loopback up: the real NDI runtime
# announces and looks for sources on every interface it finds, and must meet nothing but the
# test. Needs root (as CI has) or unprivileged user namespaces; otherwise the test fails.
set -e
exec unshare --net sh -c 'ip link set lo up && exec "$@"' loopbackonly "$@"
