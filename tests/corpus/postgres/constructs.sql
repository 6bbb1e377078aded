-- Constructs of the kind PostgreSQL's regression scripts use (arrays, rules, routines,
-- literals, COPY); written for this project.
create temp table corpus_t (a int, b text);
select f.a from (values (ARRAY[[1,2],[3,4]])) f(a);
SELECT array_to_json(ARRAY [jsonb '{"a":1}', jsonb '{"b":2}']);
create rule corpus_r as on update to corpus_t do also (insert into corpus_t values (0, 'x'); insert into corpus_t values (-1, 'y'));
create function pg_temp.corpus_f(int) returns int language plpgsql as $$ begin return $1 + 1; end $$;
select pg_temp.corpus_f(1) /* inline */ -- trailing
;
create function pg_temp.corpus_g() returns int language sql begin atomic select 1; select case when true then 2 end; end;
set standard_conforming_strings = off;
select 'a\'b; c';
set standard_conforming_strings = on;
select E'x\'y', U&'d\0061t\+000061', B'101', X'1F';
select /* outer /* nested; */ still */ 2;
copy corpus_t (a, b) from stdin;
1	one
2	two;three
\.
copy corpus_t to stdout;
update corpus_t set b = 'z' where a = 1;
select count(*) from corpus_t;
