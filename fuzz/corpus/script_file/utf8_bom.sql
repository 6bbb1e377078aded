select 'é';
select 2;
