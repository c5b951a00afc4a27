# Shared by the project's scripts: where things are and small helpers.
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${MIREL_BUILD_DIR:-$ROOT/build}"
SANITIZE_BUILD_DIR="${MIREL_SANITIZE_BUILD_DIR:-$ROOT/build-sanitize}"

log() { printf '== %s\n' "$*" >&2; }
die() { printf 'error: %s\n' "$*" >&2; exit 1; }

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# Installs those of the named Debian packages that are missing; quick when all are there.
install_packages() {
    local p missing=()
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        log "installing: ${missing[*]}"
        as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq
        as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
    fi
}

# A TCP port on 127.0.0.1 that nothing listens on.
free_port() {
    local p tries=0
    while [ $tries -lt 200 ]; do
        p=$(( 20000 + (RANDOM * 7 + $$ + tries * 131) % 30000 ))
        if ! (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null; then
            echo "$p"; return 0
        fi
        tries=$((tries + 1))
    done
    die "no free port found"
}

# The first of the named programs that is installed.
find_bin() {
    local b
    for b in "$@"; do
        command -v "$b" 2>/dev/null && return 0
        [ -x "/usr/sbin/$b" ] && { echo "/usr/sbin/$b"; return 0; }
        [ -x "/usr/bin/$b" ] && { echo "/usr/bin/$b"; return 0; }
    done
    die "none of $* is installed (run scripts/install-deps.sh)"
}

# server_pid_of PIDFILE DATADIR: the pid in the pid file, when that process is a database
# server whose command line names that data folder. A pid file left by a crash may name
# some other process by now.
server_pid_of() {
    local pid cmdline
    pid="$(cat "$1" 2>/dev/null || true)"
    [[ "$pid" =~ ^[0-9]+$ ]] || return 1
    [ -r "/proc/$pid/cmdline" ] || return 1
    cmdline="$(tr '\0' '\n' <"/proc/$pid/cmdline" 2>/dev/null || true)"
    grep -qE '(^|/)(mariadbd|mysqld)$' <<<"$(head -n1 <<<"$cmdline")" || return 1
    grep -qxF -- "--datadir=$2" <<<"$cmdline" || return 1
    echo "$pid"
}

sql_quote() { printf '%s' "$1" | sed -e "s/\\\\/\\\\\\\\/g" -e "s/'/''/g"; }

# create_schema_with SQL_COMMAND TEST_MODE: the database, the account test_brovan with the
# password MIREL_DB_PASSWORD (default 907135) and the table citas; with TEST_MODE 1 the
# account may also create and drop databases. SQL_COMMAND runs the client as root.
create_schema_with() {
    local run="$1" test_mode="$2"
    local pw; pw="$(sql_quote "${MIREL_DB_PASSWORD:-907135}")"
    local grant="GRANT ALL PRIVILEGES ON brovan_man.* TO" grant_option=""
    [ "$test_mode" -eq 1 ] && grant="GRANT ALL PRIVILEGES ON *.* TO"
    # The tests of account administration grant and revoke privileges themselves.
    [ "$test_mode" -eq 1 ] && grant_option=" WITH GRANT OPTION"
    "$run" <<SQL
CREATE DATABASE IF NOT EXISTS brovan_man CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci;
CREATE USER IF NOT EXISTS 'test_brovan'@'127.0.0.1';
CREATE USER IF NOT EXISTS 'test_brovan'@'localhost';
ALTER USER 'test_brovan'@'127.0.0.1' IDENTIFIED BY '$pw';
ALTER USER 'test_brovan'@'localhost' IDENTIFIED BY '$pw';
$grant 'test_brovan'@'127.0.0.1'$grant_option;
$grant 'test_brovan'@'localhost'$grant_option;
CREATE TABLE IF NOT EXISTS brovan_man.citas (
    idx     INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
    dstart  DATE,
    start   INT,
    endi    INT,
    subject VARCHAR(100),
    texto   TEXT,
    KEY by_day (dstart, start)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;
-- Repeating appointments: the rule, and which rows of citas it made (every occurrence
-- stays a plain row of citas, so that other programs reading it need nothing new).
CREATE TABLE IF NOT EXISTS brovan_man.citas_series (
    id      INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
    rrule   VARCHAR(255) NOT NULL,
    exdates TEXT,
    dfirst  DATE NOT NULL,
    start   INT,
    endi    INT,
    subject VARCHAR(100),
    texto   TEXT,
    dupto   DATE NOT NULL
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;
CREATE TABLE IF NOT EXISTS brovan_man.citas_series_rows (
    idx     INT NOT NULL PRIMARY KEY,
    series  INT NOT NULL,
    dday    DATE NOT NULL,
    KEY by_series (series, dday)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;
SQL
    "$run" <<'SQL'
-- The words of each appointment's subject and text, for the program's search: one row per
-- word and appointment, in the collation of citas (so case and accents compare as there),
-- kept by triggers whoever writes citas. Words are runs of letters and digits.
CREATE TABLE IF NOT EXISTS brovan_man.citas_words (
    word VARCHAR(64) NOT NULL,
    idx  INT NOT NULL,
    PRIMARY KEY (word, idx),
    KEY by_row (idx)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;
DELIMITER //
CREATE OR REPLACE PROCEDURE brovan_man.citas_words_put(p_idx INT, p_text MEDIUMTEXT CHARACTER SET utf8mb4)
BEGIN
    DECLARE rest MEDIUMTEXT CHARACTER SET utf8mb4
        DEFAULT TRIM(REGEXP_REPLACE(COALESCE(p_text, ''), '(*UCP)[^[:alnum:]]+', ' '));
    DECLARE w MEDIUMTEXT CHARACTER SET utf8mb4;
    WHILE CHAR_LENGTH(rest) > 0 DO
        SET w = SUBSTRING_INDEX(rest, ' ', 1);
        INSERT IGNORE INTO brovan_man.citas_words (word, idx) VALUES (LEFT(w, 64), p_idx);
        SET rest = SUBSTRING(rest, CHAR_LENGTH(w) + 2);
    END WHILE;
END//
CREATE OR REPLACE TRIGGER brovan_man.citas_words_ai AFTER INSERT ON brovan_man.citas FOR EACH ROW
    CALL brovan_man.citas_words_put(NEW.idx, CONCAT_WS(' ', NEW.subject, NEW.texto))//
CREATE OR REPLACE TRIGGER brovan_man.citas_words_au AFTER UPDATE ON brovan_man.citas FOR EACH ROW
BEGIN
    IF NOT (NEW.idx <=> OLD.idx AND BINARY NEW.subject <=> BINARY OLD.subject
            AND BINARY NEW.texto <=> BINARY OLD.texto) THEN
        DELETE FROM brovan_man.citas_words WHERE idx = OLD.idx;
        CALL brovan_man.citas_words_put(NEW.idx, CONCAT_WS(' ', NEW.subject, NEW.texto));
    END IF;
END//
CREATE OR REPLACE TRIGGER brovan_man.citas_words_ad AFTER DELETE ON brovan_man.citas FOR EACH ROW
    DELETE FROM brovan_man.citas_words WHERE idx = OLD.idx//
-- Rows written while the triggers were missing (an older schema) get their words now.
CREATE OR REPLACE PROCEDURE brovan_man.citas_words_fill()
BEGIN
    DECLARE done INT DEFAULT 0;
    DECLARE i INT;
    DECLARE t MEDIUMTEXT CHARACTER SET utf8mb4;
    DECLARE rows_left CURSOR FOR
        SELECT c.idx, CONCAT_WS(' ', c.subject, c.texto) FROM brovan_man.citas c
        WHERE NOT EXISTS (SELECT 1 FROM brovan_man.citas_words w WHERE w.idx = c.idx);
    DECLARE CONTINUE HANDLER FOR NOT FOUND SET done = 1;
    OPEN rows_left;
    next_row: LOOP
        FETCH rows_left INTO i, t;
        IF done THEN LEAVE next_row; END IF;
        CALL brovan_man.citas_words_put(i, t);
    END LOOP;
    CLOSE rows_left;
END//
DELIMITER ;
CALL brovan_man.citas_words_fill();
SQL
}
