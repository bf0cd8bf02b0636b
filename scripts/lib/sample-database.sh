# The sample database that scripts/run serves: a few routines to debug at once, and the user "sample"
# (no password) who debugs them. Sourced after private-mariadb.sh, with "$dir" set. Runs again on
# every start: it leaves an existing sample as it finds it, apart from its routines' texts.
sample_database_install() {
  # The routines are the sample user's: another user's would show it their headers with no body,
  # and storing an edited one would need the right to name another definer.
  # The help window builds its pages from the server's help tables; completion and parameter hints
  # read the stored routines' catalogue.
  mariadb_root_sql "CREATE USER IF NOT EXISTS 'sample'@'%';
                    GRANT ALL ON veltrane_sample.* TO 'sample'@'%';
                    GRANT SELECT ON mysql.proc TO 'sample'@'%';
                    GRANT SELECT ON mysql.help_topic TO 'sample'@'%';
                    GRANT SELECT ON mysql.help_category TO 'sample'@'%';
                    GRANT SELECT ON mysql.help_keyword TO 'sample'@'%';
                    GRANT SELECT ON mysql.help_relation TO 'sample'@'%';"
  mariadb --no-defaults --socket="$dir/socket" -uroot \
    <"$(dirname "${BASH_SOURCE[0]}")/../sample/sample-database.sql"
}
