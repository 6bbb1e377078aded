-- customers and their orders
create table customer (id integer primary key, name varchar(40));
insert into customer values (1, 'O''Brien; Ltd'); /* two; statements */
select c.name, count(*) from customer c group by c.name;
delete from customer
