#!/usr/bin/env bash
# The Ansible role and playbook of deploy/ansible as Ansible and its linter read them: the
# playbook parses (ansible-playbook --syntax-check) and ansible-lint finds nothing to say under
# its strictest profile. --offline keeps the linter from looking for newer rule schemas; its
# caches go to a scratch home.
# Usage: ansible_lint_test.sh
set -euo pipefail
deploy=$(cd "$(dirname "$0")/../../deploy/ansible" && pwd)
for tool in ansible-playbook ansible-lint; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (scripts/install-deps.sh)"; exit 1; }
done
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
: >"$home/ansible.cfg"
export HOME=$home ANSIBLE_CONFIG=$home/ansible.cfg ANSIBLE_LOCAL_TEMP=$home/tmp NO_COLOR=1
cd "$deploy"

echo "== ansible-playbook --syntax-check"
timeout 120 ansible-playbook -i inventory.example.ini --syntax-check fleet.yml

echo "== ansible-lint"
timeout 300 ansible-lint --offline --strict --profile production --nocolor fleet.yml \
  roles/vexa_fleet
echo PASS
