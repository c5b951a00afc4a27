#!/usr/bin/env bash
# Adds a handful of sample appointments around today (some overlapping) to
# brovan_man.citas of the private server behind SOCKET, so a newcomer sees the
# views at work. db-server.sh calls it once, right after it created its own
# server; it adds nothing to a table that already holds rows.
#
#   seed-sample.sh SOCKET
set -euo pipefail

SOCK="${1:-}"
[ -n "$SOCK" ] && [ -S "$SOCK" ] || { echo "usage: $0 SOCKET (the private server's socket)" >&2; exit 2; }
client="$(command -v mariadb || command -v mysql || true)"
[ -n "$client" ] || { echo "error: no mariadb client installed" >&2; exit 1; }

"$client" --no-defaults -S "$SOCK" -u root brovan_man <<'SQL'
INSERT INTO citas (dstart, start, endi, subject, texto)
SELECT s.d, s.b, s.e, s.subj, s.txt FROM (
          SELECT CURDATE() - INTERVAL 2 DAY AS d, 1500 AS b, 1600 AS e,
                 'Budget review' AS subj, 'Numbers for the next quarter' AS txt
UNION ALL SELECT CURDATE(), 900, 1000, 'Team meeting', 'Room 2'
UNION ALL SELECT CURDATE(), 930, 1100, 'Design review', 'Screens of the new release'
UNION ALL SELECT CURDATE(), 1300, 1330, 'Lunch with Ana', ''
UNION ALL SELECT CURDATE() + INTERVAL 1 DAY, 800, 830, 'Dentist', 'Bring the insurance card'
UNION ALL SELECT CURDATE() + INTERVAL 1 DAY, 1000, 1200, 'Project planning', 'Milestones\nRisks'
UNION ALL SELECT CURDATE() + INTERVAL 1 DAY, 1030, 1130, 'Call with a supplier', ''
UNION ALL SELECT CURDATE() + INTERVAL 3 DAY, 1700, 1830, 'Gym', ''
UNION ALL SELECT CURDATE() + INTERVAL 7 DAY, 900, 930, 'Weekly status', 'Send the notes first'
) AS s
WHERE NOT EXISTS (SELECT 1 FROM citas);
SQL
echo "== sample appointments added around today" >&2
