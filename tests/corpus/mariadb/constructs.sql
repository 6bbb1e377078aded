# Reduced from the kind of statements of MariaDB's mysql-test suite (stored routines with
# DELIMITER, literals with escapes, executable comments); written for this project.
create temporary table corpus_t (a int, b varchar(20));
delimiter //
create procedure corpus_p() begin insert into corpus_t values (1, 'a;b'); select count(*) from corpus_t; end//
delimiter ;
call corpus_p();
drop procedure corpus_p;
select 'it\'s; fine', "dq\";x";
/*!40101 select 2 */;
select 3 --1;
DELIMITER $$
create function corpus_f(x int) returns int deterministic begin declare y int default 1; return x + y; end$$
DELIMITER ;
select corpus_f(1);
drop function corpus_f;
