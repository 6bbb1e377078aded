# MariaDB's test-suite file mysql-test/main/comments.test (MariaDB Server 10.11.19, as Debian's
# package mariadb-test-data ships it; GPL-2.0, see README beside this file), reduced to what the
# mariadb client runs: the mysqltest commands --error, --echo, --disable_warnings and
# --enable_warnings are left out, and this header is added.

#
# Testing of comments
#

select 1+2/*hello*/+3;
select 1 /* long
multi line comment */;
 ;
select 1 /*!32301 +1 */;
select 1 /*!952301 +1 */;
select 1--1;
# Note that the following returns 4 while it should return 2
# This is because the mysqld server doesn't parse -- comments
select 1 --2
+1;
select 1 # The rest of the row will be ignored
;
/* line with only comment */;

# End of 4.1 tests

#
# Testing of MariaDB executable comments
#

select 1 /*M! +1 */;
select 1 /*M!50000 +1 */;
select 1 /*M!50300 +1 */;
select 2 /*M!99999 +1 */;
select 2 /*M!100000 +1 */;
select 2 /*M!999999 +1 */;
select 2 /*M!0000 +1 */;

SELECT 1 /*!50699 +1*/;
SELECT 1 /*!50700 +1*/;
SELECT 1 /*!50999 +1*/;
SELECT 1 /*!99999 +1*/;
SELECT 1 /*!100000 +1*/;
SELECT 1 /*!110000 +1*/;

SELECT 1 /*M!50699 +1*/;
SELECT 1 /*M!50700 +1*/;
SELECT 1 /*M!50999 +1*/;
SELECT 1 /*M!99999 +1*/;
SELECT 1 /*M!100000 +1*/;
SELECT 1 /*M!110000 +1*/;

#
# Bug#25411 (trigger code truncated)
#

select 1/*!2*/;

select 1/*!0000002*/;

select 1/*!999992*/;

select 1 + /*!00000 2 */ + 3 /*!999999 noise*/ + 4;

#
# Bug#28779 (mysql_query() allows execution of statements with unbalanced
# comments)
#

drop table if exists table_28779;

create table table_28779 (a int);

prepare bar from "DELETE FROM table_28779 WHERE a = 7 OR 1=1/*' AND b = 'bar';";

prepare bar from "DELETE FROM table_28779 WHERE a = 7 OR 1=1/*' AND b = 'bar';*";

prepare bar from "DELETE FROM table_28779 WHERE a = 7 OR 1=1/*! AND 2=2;";

prepare bar from "DELETE FROM table_28779 WHERE a = 7 OR 1=1/*! AND 2=2;*";

prepare bar from "DELETE FROM table_28779 WHERE a = 7 OR 1=1/*!998765' AND b = 'bar';";

prepare bar from "DELETE FROM table_28779 WHERE a = 7 OR 1=1/*!998765' AND b = 'bar';*";

drop table table_28779;


